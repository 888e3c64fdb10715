// The shortcut recorder's rules: one key press while recording becomes a
// shortcut text, a problem to show, or nothing. The physical key code decides,
// so the key's position counts, not what the keyboard layout types.

export const DEFAULT_COMBO = "Ctrl+Shift+E";

export type ShortcutProblem = "needs-modifier" | "not-bindable" | "windows-key";

export const PROBLEM_TEXTS: Record<ShortcutProblem, string> = {
  "needs-modifier": "Hold Ctrl or Alt with that key.",
  "not-bindable": "Use a letter, a number, or F1\u2013F24.",
  "windows-key": "The Windows key can't be part of the shortcut.",
};

/** What the recorder reads of a key press. */
export interface KeyPress {
  code: string;
  key?: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

export type RecorderStep =
  | { kind: "cancel" }
  | { kind: "ignore" }
  | { kind: "problem"; problem: ShortcutProblem }
  | { kind: "combo"; combo: string };

const MODIFIER_CODE = /^(Control|Shift|Alt|Meta|OS)(Left|Right)?$/;
const LETTER_CODE = /^Key([A-Z])$/;
const DIGIT_CODE = /^Digit([0-9])$/;
const F_KEY_CODE = /^F([1-9]|1[0-9]|2[0-4])$/;

export function recorderStep(press: KeyPress): RecorderStep {
  if (press.code === "Escape" || press.key === "Escape") return { kind: "cancel" };
  if (MODIFIER_CODE.test(press.code)) return { kind: "ignore" };
  if (press.metaKey) return { kind: "problem", problem: "windows-key" };
  const fKey = F_KEY_CODE.test(press.code);
  const key = fKey ? press.code : (LETTER_CODE.exec(press.code) ?? DIGIT_CODE.exec(press.code))?.[1];
  if (key === undefined) return { kind: "problem", problem: "not-bindable" };
  if (!fKey && !press.ctrlKey && !press.altKey) return { kind: "problem", problem: "needs-modifier" };
  const words = [press.ctrlKey && "Ctrl", press.altKey && "Alt", press.shiftKey && "Shift"].filter(Boolean);
  return { kind: "combo", combo: [...words, key].join("+") };
}
