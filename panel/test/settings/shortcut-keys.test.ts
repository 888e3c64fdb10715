import { describe, expect, it } from "vitest";
import { recorderStep, type KeyPress, type RecorderStep } from "../../src/settings/shortcut-keys";

const keys = (code: string, held = "", key?: string): KeyPress => ({
  code,
  ...(key === undefined ? {} : { key }),
  ctrlKey: held.includes("c"),
  altKey: held.includes("a"),
  shiftKey: held.includes("s"),
  metaKey: held.includes("m"),
});

describe("shortcut recorder key presses", () => {
  it.each<[string, KeyPress, RecorderStep]>([
    ["Ctrl+Shift+K", keys("KeyK", "cs"), { kind: "combo", combo: "Ctrl+Shift+K" }],
    ["F9 alone", keys("F9"), { kind: "combo", combo: "F9" }],
    ["Shift+F8", keys("F8", "s"), { kind: "combo", combo: "Shift+F8" }],
    ["modifiers in fixed order", keys("F24", "sac"), { kind: "combo", combo: "Ctrl+Alt+Shift+F24" }],
    ["Alt with a digit", keys("Digit5", "a"), { kind: "combo", combo: "Alt+5" }],
    ["the key's position, not its character (French A is at Q)", keys("KeyQ", "c", "a"), { kind: "combo", combo: "Ctrl+Q" }],
    ["Shift+E", keys("KeyE", "s"), { kind: "problem", problem: "needs-modifier" }],
    ["a letter alone", keys("KeyE"), { kind: "problem", problem: "needs-modifier" }],
    ["Ctrl+Space", keys("Space", "c"), { kind: "problem", problem: "not-bindable" }],
    ["Ctrl+F25", keys("F25", "c"), { kind: "problem", problem: "not-bindable" }],
    ["a keypad digit", keys("Numpad1", "c"), { kind: "problem", problem: "not-bindable" }],
    ["punctuation", keys("Comma", "c"), { kind: "problem", problem: "not-bindable" }],
    ["the Windows key held", keys("KeyE", "cm"), { kind: "problem", problem: "windows-key" }],
    ["the Windows key wins over an unbindable key", keys("Space", "m"), { kind: "problem", problem: "windows-key" }],
    ["Ctrl by itself", keys("ControlLeft", "c"), { kind: "ignore" }],
    ["right Shift by itself", keys("ShiftRight", "s"), { kind: "ignore" }],
    ["the Windows key by itself", keys("MetaLeft", "m"), { kind: "ignore" }],
    ["OS key by itself", keys("OSRight"), { kind: "ignore" }],
    ["Alt by itself", keys("AltLeft", "a"), { kind: "ignore" }],
    ["Escape", keys("Escape", "", "Escape"), { kind: "cancel" }],
  ])("%s", (_name, press, step) => {
    expect(recorderStep(press)).toEqual(step);
  });
});
