// The program list ("Where the shortcut works") as the Settings screen edits it.
// The native side validates and de-duplicates; these rules only decide what to offer.

/** The native side refuses longer lists. */
export const PROGRAM_LIST_LIMIT = 20;
/** The native side's text for a list it refuses. */
export const PROGRAM_LIST_RULE = "The list takes up to 20 program names like Cornerstone.exe";

export function withoutProgram(list: readonly string[], name: string): string[] {
  return list.filter((entry) => entry !== name);
}

/** Program names compare without ASCII case, as the native side does. */
function asciiLower(text: string): string {
  return text.replace(/[A-Z]/g, (letter) => letter.toLowerCase());
}

export function listsProgram(list: readonly string[], name: string): boolean {
  const wanted = asciiLower(name);
  return list.some((entry) => asciiLower(entry) === wanted);
}

/** The program the add button offers, or null when there is none to offer. */
export function programToAdd(list: readonly string[], lastProcess: string | null): string | null {
  if (!lastProcess || listsProgram(list, lastProcess)) return null;
  return lastProcess;
}
