// The program list ("Where the shortcut works") as the Settings screen edits it.
// The native side validates and de-duplicates; these rules only decide what to offer.

/** The native side refuses longer lists. */
export const PROGRAM_LIST_LIMIT = 20;
/** The native side's text for a list it refuses. */
export const PROGRAM_LIST_RULE = "The list takes up to 20 program names like Cornerstone.exe";

export function withoutProgram(list: readonly string[], name: string): string[] {
  return list.filter((entry) => entry !== name);
}

/**
 * Process names can hold any letter, so case is folded for all of them: upper then lower
 * case, which also meets "ß" with "SS" and "ς" with "σ".
 */
function foldCase(text: string): string {
  return text.toUpperCase().toLowerCase();
}

export function listsProgram(list: readonly string[], name: string): boolean {
  const wanted = foldCase(name);
  return list.some((entry) => foldCase(entry) === wanted);
}

/** The program the add button offers, or null when there is none to offer. */
export function programToAdd(list: readonly string[], lastProcess: string | null): string | null {
  if (!lastProcess || listsProgram(list, lastProcess)) return null;
  return lastProcess;
}
