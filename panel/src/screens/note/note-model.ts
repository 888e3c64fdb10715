// The note view's rules as pure functions: which entries show, what the footer
// and each row's Insert button say, and how a row collapses.
import type { EncounterItem } from "../../data/encounters";
import type { CursorEntry, NoteCursor, NoteMode } from "../../notes/cursor";
import type { SectionRecord } from "../../notes/sections";
import type { Notice } from "../../insert/texts";

export interface LoadedNote {
  note: {
    id: string;
    transcriptionId: string;
    patientName?: string | null;
    encounterAt?: string | null;
  };
  sections: SectionRecord[];
}

export const SNIPPET_LENGTH = 40;
export const UNNAMED_PATIENT = "Unnamed patient";

const trimmed = (value: unknown) => (typeof value === "string" ? value.trim() : "");

/** The list item's patient name, else the note's, else none. */
export function patientNameOf(item: EncounterItem, note: LoadedNote["note"] | null): string | null {
  return trimmed(item.patientName) || trimmed(note?.patientName) || null;
}

/** The cursor counts only while it belongs to the loaded note. */
export function countingCursor(cursor: NoteCursor | null, noteId: string | undefined): NoteCursor | null {
  return cursor && noteId !== undefined && cursor.noteId === noteId ? cursor : null;
}

export function shownEntries(loaded: LoadedNote, cursor: NoteCursor | null): CursorEntry[] {
  if (cursor) return cursor.sections;
  return loaded.sections.map((section) => ({
    id: section.id,
    title: section.title,
    text: section.plainText,
    state: "pending" as const,
  }));
}

export function viewMode(cursor: NoteCursor | null, own: NoteMode): NoteMode {
  return cursor?.mode ?? own;
}

/** The first 40 characters with white space collapsed; a longer text is cut with "…". */
export function snippet(text: string, length = SNIPPET_LENGTH): string {
  const collapsed = text.replace(/\s+/g, " ").trim();
  if (collapsed.length <= length) return collapsed;
  return `${collapsed.slice(0, length).trimEnd()}\u2026`;
}

export type Footer =
  | { kind: "other-note" }
  | { kind: "all-inserted" }
  | { kind: "no-shortcut" }
  | { kind: "next"; title: string; again: boolean; chord: string | undefined };

export function footerOf(cursor: NoteCursor | null, mode: NoteMode, chord: string | null | undefined): Footer {
  if (!cursor) return { kind: "other-note" };
  if (cursor.nextIndex === null) return { kind: "all-inserted" };
  if (chord === null) return { kind: "no-shortcut" };
  const entry = cursor.sections[cursor.nextIndex];
  if (mode === "whole") return { kind: "next", title: "Whole note", again: false, chord };
  const lastInsert = cursor.lastInsert as { sectionId?: unknown } | undefined;
  const again = entry?.state === "done" || (entry !== undefined && lastInsert?.sectionId === entry.id);
  return { kind: "next", title: entry?.title ?? "", again, chord };
}

/** The "next" footer as one line of text, as it reads on screen. */
export function nextFooterText(footer: Extract<Footer, { kind: "next" }>, mode: NoteMode): string {
  const again = footer.again && mode === "sections" ? " (again)" : "";
  const chord = footer.chord ? ` \u00b7 click a field, press ${footer.chord}` : "";
  return `Next: ${footer.title}${again}${chord}`;
}

export interface RowFacts {
  next: boolean;
  done: boolean;
  unverified: boolean;
  slow: boolean;
  notice: Notice | undefined;
  chord: string | null | undefined;
}

export function insertLabel(row: RowFacts): string {
  if (row.slow) return "Inserting\u2026";
  if (row.notice?.kind === "same-field") return "Insert here anyway";
  if (row.done && row.unverified) return "Insert again";
  if (row.next && row.chord) return `Insert ${row.chord}`;
  return "Insert";
}

/** A done row that needs no attention folds down to one line. */
export function isCollapsed(row: RowFacts & { pickable: boolean }): boolean {
  return row.pickable && row.done && !row.unverified && !row.next && row.notice === undefined;
}

export const FAILED_LINE = "Didn't go in. Try again, or copy it.";
export const UNVERIFIED_LINE = "Pasted. quorvel can't check this field \u2014 make sure it's there.";

/** A notice from the cursor's latest result, as the shortcut left it; null clears. */
export function noticeFromResult(result: { ok?: unknown; reason?: unknown }): Notice | null {
  if (result.ok === true) return null;
  switch (result.reason) {
    case "copied":
      return { kind: "copied" };
    case "no-field":
    case "rejected":
    case "elevated":
    case "opaque":
      return { kind: result.reason, copied: false };
    case "partial":
    case "same-field":
    case "armed":
      return { kind: result.reason };
    default:
      return null;
  }
}
