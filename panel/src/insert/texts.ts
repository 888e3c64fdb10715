// Every text an insert shows: the badge next to the field and the notice under a
// section in the note view.
import type { BadgeTone } from "../bridge/types";

export const PASTE_KEYS = "Ctrl+V";
export const UNDO_KEYS = "Ctrl+Z";

export const NO_NOTE_BADGE = "Open a note in the quorvel panel first";
export const ALL_INSERTED = "\u2713 All sections inserted";

export interface Badge {
  text: string;
  tone: BadgeTone;
}

/** "<patient>'s note", or "this note" without a name. */
function noteNamed(patientName: string | null): string {
  return patientName ? `${patientName}'s note` : "this note";
}

function pressAgain(chord: string | null): string {
  return chord ? `Press ${chord} again` : "Press again";
}

/** The first press into a window that cannot be checked. */
export function uncheckedWindowBadge(patientName: string | null, remote: boolean, chord: string | null): Badge {
  const where = remote ? "this remote window" : "this window";
  let text = `Insert ${noteNamed(patientName)} into ${where}? ${pressAgain(chord)}`;
  if (remote) text += "\nIt only pastes with clipboard sharing on.";
  return { text, tone: "warning" };
}

/** The first press into a window while "Confirm patient on new pages" is on. */
export function confirmPatientBadge(patientName: string | null, chord: string | null): Badge {
  return { text: `Insert ${noteNamed(patientName)} here? ${pressAgain(chord)}`, tone: "warning" };
}

export function sameFieldBadge(previousTitle: string, title: string, chord: string | null): Badge {
  return {
    text: `Still in the ${previousTitle} field. ${pressAgain(chord)} to add ${title} here.`,
    tone: "warning",
  };
}

export interface OutcomeFacts {
  /** The native result word, or for a target without a field "elevated" / "no-field". */
  result: string;
  copied: boolean;
  clipboardChanged: boolean;
  /** The choice's title ("Whole note" for the whole note). */
  title: string;
  whole: boolean;
  /** The title that comes next, null when nothing is left after this one. */
  nextTitle: string | null;
  patientName: string | null;
  undoDue: boolean;
  chord: string | null;
}

export function successText(facts: OutcomeFacts): string {
  const lines: string[] = [];
  const to = facts.patientName;
  if (facts.whole) lines.push(to ? `\u2713 Whole note \u2192 ${to}` : "\u2713 Whole note inserted");
  else if (facts.nextTitle === null) lines.push(ALL_INSERTED);
  else lines.push(`\u2713 ${facts.title} \u2192 ${to ?? "inserted"}`);
  if (facts.undoDue) lines.push(`${UNDO_KEYS} undoes`);
  if (!facts.whole && facts.nextTitle !== null) {
    lines.push(`Next: ${facts.nextTitle}${facts.chord ? ` ${facts.chord}` : ""}`);
  }
  return lines.join("\n");
}

/** The badge for an outcome; null when none is shown. */
export function outcomeBadge(facts: OutcomeFacts): Badge | null {
  const named = facts.whole ? "the whole note" : facts.title;
  const copiedText = `Copied ${named} \u2014 press ${PASTE_KEYS}`;
  switch (facts.result) {
    case "inserted":
      return { text: successText(facts), tone: "success" };
    case "unverified":
      return facts.clipboardChanged
        ? { text: "The clipboard changed during the paste \u2014 check what went in", tone: "warning" }
        : { text: `Pasted ${facts.title} \u2014 check it's there`, tone: "warning" };
    case "partial":
      return { text: `Only part of ${facts.title} fit in this field`, tone: "warning" };
    case "elevated":
      return facts.copied
        ? { text: `quorvel can't type into this program. Press ${PASTE_KEYS} to paste.`, tone: "error" }
        : { text: "quorvel can't type into this program. Copy the section from the panel.", tone: "error" };
    case "rejected":
      return facts.copied
        ? { text: copiedText, tone: "warning" }
        : { text: "This field wouldn't accept the text.", tone: "error" };
    case "opaque":
      return facts.copied ? { text: copiedText, tone: "warning" } : null;
    case "foreign":
      return {
        text: `Something else went into this field \u2014 check it\n${facts.copied ? copiedText : `${named} wasn't inserted`}`,
        tone: "error",
      };
    default:
      if (facts.copied) return { text: copiedText, tone: "warning" };
      return {
        text: facts.chord
          ? `No field selected. Click into a field, then press ${facts.chord}.`
          : "No field selected. Click into a field, then try again.",
        tone: "error",
      };
  }
}

/** What a notice under a section says. */
export type Notice =
  | { kind: "no-field" | "rejected" | "elevated" | "opaque"; copied: boolean }
  | { kind: "partial" | "same-field" | "armed" | "copied" | "copy-failed" }
  | { kind: "error"; message: string };

export const COPY_FAILED_NOTICE = "Couldn't copy. Select the text and copy it instead.";

export function noticeText(notice: Notice, chord: string | null): string {
  switch (notice.kind) {
    case "no-field":
      return notice.copied ? "Click a field first. Copied instead." : "Click a field first.";
    case "rejected":
      return notice.copied
        ? `This field wouldn't take it. Copied \u2014 press ${PASTE_KEYS}.`
        : "This field wouldn't take it. Click Copy, then paste it.";
    case "elevated":
      return notice.copied
        ? `quorvel can't type into this program. Copied \u2014 press ${PASTE_KEYS}.`
        : "quorvel can't type into this program. Click Copy, then paste it.";
    case "opaque":
      return notice.copied
        ? `quorvel can't check this window, so Insert copies. Press ${PASTE_KEYS} there, or use the shortcut.`
        : "quorvel can't check this window. Use the shortcut, or click Copy.";
    case "partial":
      return "Only part of it fit in this field. Undo it there, or keep it.";
    case "same-field":
      return "Still in the previous field. Press again to add here.";
    case "armed":
      return chord ? `Confirm: press ${chord} again, or click Insert.` : "Confirm: click Insert.";
    case "copied":
      return `Copied \u2014 press ${PASTE_KEYS} in your field`;
    case "copy-failed":
      return COPY_FAILED_NOTICE;
    case "error":
      return notice.message;
  }
}
