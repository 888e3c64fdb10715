// Writing an attempt into the note cursor, and remembering fully inserted notes.
import type { TargetRecord } from "../bridge/types";
import { nextPendingIndex, type CursorEntry, type NoteCursor } from "../notes/cursor";
import type { StorageArea } from "../storage/area";
import { INSERTED_ENCOUNTERS_KEY } from "../storage/keys";
import { WHOLE_ID } from "../notes/whole-note";
import type { AttemptResult, InsertChoice } from "./attempt";
import type { ArmedRecord } from "./guard";

/** The undo hint is shown while fewer than this many successes showed it. */
export const UNDO_HINT_TIMES = 2;
/** Most encounters kept in `insertedEncounters`. */
export const INSERTED_ENCOUNTERS_LIMIT = 500;

export interface LastResult {
  ok: boolean;
  reason?: string;
  sectionId: string;
  at: number;
}

export interface LastInsert {
  tabId: number;
  frameId: number;
  sectionId: string;
  at: number;
  origin: string | null;
}

export function undoHintDue(cursor: NoteCursor): boolean {
  return undoShown(cursor) < UNDO_HINT_TIMES;
}

function undoShown(cursor: NoteCursor): number {
  const shown = (cursor.hints as { undoShown?: unknown } | undefined)?.undoShown;
  return typeof shown === "number" && Number.isFinite(shown) ? shown : 0;
}

export interface AttemptRecord {
  choice: InsertChoice;
  attempt: AttemptResult;
  target: Pick<TargetRecord, "hwnd" | "windowKey" | "process">;
  now: number;
  undoDue: boolean;
  /** The text reached the clipboard instead (copy-on-fail or the copy fallback). */
  copied: boolean;
}

/** The cursor after one attempt. Never changes the given cursor. */
export function recordAttempt(cursor: NoteCursor, record: AttemptRecord): NoteCursor {
  const { choice, attempt, target, now } = record;
  const sectionId = choice.index === "whole" ? WHOLE_ID : cursor.sections[choice.index]!.id;
  const next: NoteCursor = { ...cursor };
  if (attempt.ok) {
    next.lastResult = { ok: true, sectionId, at: now } satisfies LastResult;
    const done = (entry: CursorEntry): CursorEntry => {
      const { unverified: _old, ...rest } = entry;
      return attempt.unverified ? { ...rest, state: "done", unverified: true } : { ...rest, state: "done" };
    };
    if (choice.index === "whole") {
      next.sections = cursor.sections.map(done);
      next.nextIndex = null;
    } else {
      const index = choice.index;
      next.sections = cursor.sections.map((entry, i) => (i === index ? done(entry) : entry));
      next.nextIndex = nextPendingIndex(next.sections, index + 1);
    }
    next.lastInsert = {
      tabId: target.hwnd,
      frameId: 0,
      sectionId,
      at: now,
      origin: target.process,
    } satisfies LastInsert;
    next.armed = { tabId: target.hwnd, url: target.windowKey, at: now, confirmed: true } satisfies ArmedRecord;
    if (record.undoDue) next.hints = { undoShown: undoShown(cursor) + 1 };
  } else {
    const reason = record.copied ? "copied" : attempt.reason;
    next.lastResult = { ok: false, reason, sectionId, at: now } satisfies LastResult;
    if (attempt.reason === "armed") {
      next.armed = { tabId: target.hwnd, url: target.windowKey, at: now } satisfies ArmedRecord;
    }
  }
  return next;
}

/** Adds a fully inserted note's encounter at the end of `insertedEncounters`. Storage errors are ignored. */
export async function recordFinishedNote(local: StorageArea, transcriptionId: string): Promise<void> {
  try {
    const stored = (await local.get(INSERTED_ENCOUNTERS_KEY))[INSERTED_ENCOUNTERS_KEY];
    const earlier = Array.isArray(stored) ? stored.filter((id) => id !== transcriptionId) : [];
    const kept = [...earlier, transcriptionId].slice(-INSERTED_ENCOUNTERS_LIMIT);
    await local.set({ [INSERTED_ENCOUNTERS_KEY]: kept });
  } catch {
    // the list just misses its mark
  }
}
