// The note cursor: which note the insert shortcut works on, which sections are in
// and which goes next. Building, validating and querying it are pure functions.
import { BadRequestError } from "../messages/errors";
import type { SectionRecord } from "./sections";

export type EntryState = "pending" | "done" | "failed";
export type NoteMode = "sections" | "whole";

export interface CursorEntry {
  id: string;
  title: string;
  text: string;
  state: EntryState;
  unverified?: true;
}

export interface NoteCursor {
  noteId: string;
  transcriptionId: string;
  patientName: string | null;
  sections: CursorEntry[];
  nextIndex: number | null;
  mode?: NoteMode;
  lastResult?: unknown;
  lastInsert?: unknown;
  armed?: unknown;
  hints?: unknown;
}

/** Fields that only the insert flow writes; a caller's own copies are ignored. */
const CARRIED_FIELDS = ["lastResult", "lastInsert", "armed", "hints"] as const;

const ENTRY_STATES: readonly string[] = ["pending", "done", "failed"];
const NOTE_MODES: readonly string[] = ["sections", "whole"];

export const NO_NOTE_OPEN = "No note is open";
export const MODE_INVALID = "mode must be sections or whole";

/** A stored value counts as a cursor only when it has a `sections` array. */
export function storedCursor(value: unknown): NoteCursor | null {
  return isObject(value) && Array.isArray(value.sections) ? (value as unknown as NoteCursor) : null;
}

export function isNoteMode(value: unknown): value is NoteMode {
  return typeof value === "string" && NOTE_MODES.includes(value);
}

/** Checks a cursor given by a caller and returns the cursor to store. Never shortens anything. */
export function validateCursor(given: unknown, stored: NoteCursor | null): NoteCursor {
  if (!isObject(given)) throw new BadRequestError("cursor is required");
  const noteId = checkString(given.noteId, "cursor.noteId", 100, false);
  const transcriptionId = checkString(given.transcriptionId, "cursor.transcriptionId", 100, false);
  const patientName =
    given.patientName == null ? null : checkString(given.patientName, "cursor.patientName", 200, true);
  if (!Array.isArray(given.sections) || given.sections.length > 100) {
    throw new BadRequestError("cursor.sections must be an array of at most 100");
  }
  const sections = given.sections.map(validateEntry);
  const cursor: NoteCursor = {
    noteId,
    transcriptionId,
    patientName,
    sections,
    nextIndex: keptNextIndex(given.nextIndex, sections),
  };
  if (given.mode != null) {
    if (!isNoteMode(given.mode)) throw new BadRequestError(MODE_INVALID);
    cursor.mode = given.mode;
  }
  if (stored && stored.noteId === noteId) {
    for (const field of CARRIED_FIELDS) if (stored[field] !== undefined) cursor[field] = stored[field];
  }
  return cursor;
}

function validateEntry(value: unknown): CursorEntry {
  const given = isObject(value) ? value : {};
  const state = given.state == null ? "pending" : given.state;
  if (typeof state !== "string" || !ENTRY_STATES.includes(state)) {
    throw new BadRequestError("section state is invalid");
  }
  const entry: CursorEntry = {
    id: checkString(given.id, "section.id", 200, false),
    title: checkString(given.title, "section.title", 200, true),
    text: checkString(given.text, "section.text", 100000, true),
    state: state as EntryState,
  };
  if (entry.state === "done" && given.unverified === true) entry.unverified = true;
  return entry;
}

function checkString(value: unknown, name: string, limit: number, blankAllowed: boolean): string {
  if (typeof value !== "string" || value.length > limit || (!blankAllowed && value.trim() === "")) {
    throw new BadRequestError(`${name} must be a string under ${limit} characters`);
  }
  return value;
}

function keptNextIndex(given: unknown, entries: readonly CursorEntry[]): number | null {
  if (
    typeof given === "number" &&
    Number.isInteger(given) &&
    given >= 0 &&
    given < entries.length &&
    entries[given]!.state === "pending"
  ) {
    return given;
  }
  return firstPending(entries);
}

function firstPending(entries: readonly { state?: string }[]): number | null {
  const index = entries.findIndex((entry) => (entry.state ?? "pending") === "pending");
  return index >= 0 ? index : null;
}

/** The first pending entry looking at k, k+1, … wrapping around, each once. */
export function nextPendingIndex(entries: readonly { state?: string }[], start = 0): number | null {
  const count = entries.length;
  if (count === 0) return null;
  const first = ((Math.trunc(start) % count) + count) % count;
  for (let step = 0; step < count; step++) {
    const index = (first + step) % count;
    if ((entries[index]!.state ?? "pending") === "pending") return index;
  }
  return null;
}

/** The title that would come next once entry k is done, or null. */
export function followingTitle(
  entries: readonly { title: string; state?: string }[],
  k: number,
): string | null {
  const assumed = entries.map((entry, index) => (index === k ? { ...entry, state: "done" } : entry));
  const index = nextPendingIndex(assumed, k + 1);
  return index === null ? null : entries[index]!.title;
}

export interface LoadedNote {
  note: { id: string; transcriptionId: string };
  sections: readonly SectionRecord[];
}

/**
 * The cursor for a freshly loaded note. Re-opening the same note keeps the states
 * and, when the section there is still the same, the next index.
 */
export function buildCursor(
  loaded: LoadedNote,
  patientName: string | null,
  previous: NoteCursor | null,
  mode: NoteMode,
): NoteCursor {
  const counts = previous !== null && previous.noteId === loaded.note.id ? previous : null;
  const oldStates = new Map<string, EntryState>();
  for (const entry of counts?.sections ?? []) {
    if (!oldStates.has(entry.id)) oldStates.set(entry.id, entry.state ?? "pending");
  }
  const sections: CursorEntry[] = loaded.sections.map((section) => ({
    id: section.id,
    title: section.title,
    text: section.plainText,
    state: oldStates.get(section.id) ?? "pending",
  }));
  const oldIndex = counts?.nextIndex;
  const keepIndex =
    typeof oldIndex === "number" &&
    sections[oldIndex] !== undefined &&
    counts!.sections[oldIndex]?.id === sections[oldIndex]!.id;
  return {
    noteId: loaded.note.id,
    transcriptionId: loaded.note.transcriptionId,
    patientName,
    sections,
    nextIndex: keepIndex ? oldIndex : firstPending(sections),
    mode,
  };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
