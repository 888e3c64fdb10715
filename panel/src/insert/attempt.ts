// What one insert attempt inserts and how it ended, in the page's words.
import type { InsertOutcome, TargetRecord } from "../bridge/types";
import { followingTitle, type NoteCursor } from "../notes/cursor";
import { WHOLE_ID, WHOLE_TITLE, wholeNoteText } from "../notes/whole-note";

export type FailReason = "no-field" | "elevated" | "opaque" | "partial" | "rejected" | "armed" | "same-field";

export type AttemptResult = { ok: true; unverified?: true } | { ok: false; reason: FailReason };

/** One attempt's text, and the titles its messages use. */
export interface InsertChoice {
  /** The cursor entry index, or "whole" for the whole note. */
  index: number | "whole";
  text: string;
  sectionTitle: string;
  /** The title that comes next once this entry is in; null for the whole note. */
  nextTitle: string | null;
}

export const isWhole = (choice: InsertChoice) => choice.index === "whole";
export const choiceSectionId = (cursor: NoteCursor, choice: InsertChoice) =>
  choice.index === "whole" ? WHOLE_ID : cursor.sections[choice.index]!.id;

export function wholeChoice(cursor: NoteCursor, text = wholeNoteText(cursor.sections)): InsertChoice {
  return { index: "whole", text, sectionTitle: WHOLE_TITLE, nextTitle: null };
}

export function entryChoice(cursor: NoteCursor, index: number, text?: string): InsertChoice {
  const entry = cursor.sections[index]!;
  return {
    index,
    text: text ?? entry.text,
    sectionTitle: entry.title,
    nextTitle: followingTitle(cursor.sections, index),
  };
}

/** The native outcome in the page's words. */
export function attemptOf(outcome: Pick<InsertOutcome, "result">): AttemptResult {
  switch (outcome.result) {
    case "inserted":
      return { ok: true };
    case "unverified":
      return { ok: true, unverified: true };
    case "partial":
    case "elevated":
    case "opaque":
    case "rejected":
      return { ok: false, reason: outcome.result };
    case "foreign":
      return { ok: false, reason: "rejected" };
    default:
      // "no-field", "changed", "keys-held" and anything a newer native side may say.
      return { ok: false, reason: "no-field" };
  }
}

/** A target that is not a field, when nothing was attempted. */
export function targetReason(target: Pick<TargetRecord, "kind" | "reason">): FailReason {
  if (target.kind === "opaque") return "opaque";
  if (target.kind === "none" && target.reason === "elevated") return "elevated";
  return "no-field";
}
