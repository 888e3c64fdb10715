// The whole-note entry: not a section, but inserted and shown like one.

export const WHOLE_ID = "__whole";
export const WHOLE_TITLE = "Whole note";

/** Each title in capitals over its text, sections one empty line apart. */
export function wholeNoteText(entries: readonly { title: string; text: string }[]): string {
  return entries.map((entry) => `${entry.title.toUpperCase()}\n${entry.text}`).join("\n\n");
}

export interface WholeNoteEntry {
  id: typeof WHOLE_ID;
  title: typeof WHOLE_TITLE;
  text: string;
  state: "done" | "pending";
}

/** Built on demand: "done" once every section of a non-empty list is done. */
export function wholeNoteEntry(
  entries: readonly { title: string; text: string; state?: string }[],
): WholeNoteEntry {
  const done = entries.length > 0 && entries.every((entry) => entry.state === "done");
  return { id: WHOLE_ID, title: WHOLE_TITLE, text: wholeNoteText(entries), state: done ? "done" : "pending" };
}
