import { describe, expect, it } from "vitest";
import { BadRequestError } from "../../src/messages/errors";
import {
  buildCursor,
  followingTitle,
  nextPendingIndex,
  validateCursor,
  type NoteCursor,
} from "../../src/notes/cursor";
import { sections } from "../../src/notes/sections";
import { wholeNoteEntry, wholeNoteText } from "../../src/notes/whole-note";

const entry = (id: string, state?: string, extra: Record<string, unknown> = {}) => ({
  id,
  title: id.toUpperCase(),
  text: `text of ${id}`,
  ...(state === undefined ? {} : { state }),
  ...extra,
});

const valid = (overrides: Record<string, unknown> = {}) => ({
  noteId: "note-1",
  transcriptionId: "enc-1",
  patientName: "Rex",
  sections: [entry("a"), entry("b")],
  nextIndex: 0,
  ...overrides,
});

function messageOf(given: unknown, stored: NoteCursor | null = null): string {
  try {
    validateCursor(given, stored);
  } catch (error) {
    expect(error).toBeInstanceOf(BadRequestError);
    return (error as Error).message;
  }
  return "valid";
}

describe("validateCursor messages", () => {
  const x = (n: number) => "x".repeat(n);
  it.each([
    ["no cursor", undefined, "cursor is required"],
    ["a string", "cursor", "cursor is required"],
    ["an array", [], "cursor is required"],
    ["blank noteId", valid({ noteId: "  " }), "cursor.noteId must be a string under 100 characters"],
    ["numeric noteId", valid({ noteId: 7 }), "cursor.noteId must be a string under 100 characters"],
    ["noteId at the limit", valid({ noteId: x(100) }), "valid"],
    ["noteId over the limit", valid({ noteId: x(101) }), "cursor.noteId must be a string under 100 characters"],
    ["missing transcriptionId", valid({ transcriptionId: undefined }), "cursor.transcriptionId must be a string under 100 characters"],
    ["transcriptionId over the limit", valid({ transcriptionId: x(101) }), "cursor.transcriptionId must be a string under 100 characters"],
    ["blank patientName", valid({ patientName: "" }), "valid"],
    ["patientName at the limit", valid({ patientName: x(200) }), "valid"],
    ["patientName over the limit", valid({ patientName: x(201) }), "cursor.patientName must be a string under 200 characters"],
    ["patientName a number", valid({ patientName: 3 }), "cursor.patientName must be a string under 200 characters"],
    ["sections missing", valid({ sections: undefined }), "cursor.sections must be an array of at most 100"],
    ["100 sections", valid({ sections: Array.from({ length: 100 }, (_, i) => entry(`s${i}`)) }), "valid"],
    ["101 sections", valid({ sections: Array.from({ length: 101 }, (_, i) => entry(`s${i}`)) }), "cursor.sections must be an array of at most 100"],
    ["unknown state", valid({ sections: [entry("a", "skipped")] }), "section state is invalid"],
    ["state checked before id", valid({ sections: [{ id: "", state: "nope" }] }), "section state is invalid"],
    ["blank section id", valid({ sections: [entry(" ")] }), "section.id must be a string under 200 characters"],
    ["section id at the limit", valid({ sections: [entry(x(200))] }), "valid"],
    ["section id over the limit", valid({ sections: [entry(x(201))] }), "section.id must be a string under 200 characters"],
    ["blank title", valid({ sections: [{ ...entry("a"), title: "" }] }), "valid"],
    ["title over the limit", valid({ sections: [{ ...entry("a"), title: x(201) }] }), "section.title must be a string under 200 characters"],
    ["text at the limit", valid({ sections: [{ ...entry("a"), text: x(100000) }] }), "valid"],
    ["text over the limit", valid({ sections: [{ ...entry("a"), text: x(100001) }] }), "section.text must be a string under 100000 characters"],
    ["text missing", valid({ sections: [{ id: "a", title: "A" }] }), "section.text must be a string under 100000 characters"],
    ["unknown mode", valid({ mode: "all" }), "mode must be sections or whole"],
    ["whole mode", valid({ mode: "whole" }), "valid"],
  ])("%s", (_name, given, expected) => {
    expect(messageOf(given)).toBe(expected);
  });
});

describe("validateCursor result", () => {
  it("normalises entries, drops unknown fields and keeps unverified only on done entries", () => {
    const cursor = validateCursor(
      valid({
        patientName: undefined,
        sections: [
          entry("a", "done", { unverified: true, extra: 1 }),
          entry("b", "pending", { unverified: true }),
          entry("c", "done", { unverified: "yes" }),
          entry("d"),
        ],
        nextIndex: 3,
        armed: { forged: true },
        somethingElse: 1,
      }),
      null,
    );
    expect(cursor).toEqual({
      noteId: "note-1",
      transcriptionId: "enc-1",
      patientName: null,
      sections: [
        { id: "a", title: "A", text: "text of a", state: "done", unverified: true },
        { id: "b", title: "B", text: "text of b", state: "pending" },
        { id: "c", title: "C", text: "text of c", state: "done" },
        { id: "d", title: "D", text: "text of d", state: "pending" },
      ],
      nextIndex: 3,
    });
  });

  it.each([
    ["pointing at a done entry moves to the first pending", [entry("a", "done"), entry("b"), entry("c")], 0, 1],
    ["out of range moves to the first pending", [entry("a"), entry("b")], 5, 0],
    ["not an integer moves to the first pending", [entry("a", "done"), entry("b")], 0.5, 1],
    ["missing moves to the first pending", [entry("a", "failed"), entry("b")], undefined, 1],
    ["all done gives null", [entry("a", "done"), entry("b", "done")], 1, null],
    ["a pending entry stays", [entry("a"), entry("b")], 1, 1],
    ["an empty list gives null", [], 0, null],
  ])("nextIndex %s", (_name, list, nextIndex, expected) => {
    expect(validateCursor(valid({ sections: list, nextIndex }), null).nextIndex).toBe(expected);
  });

  it("carries the insert fields of the stored cursor of the same note only", () => {
    const stored = {
      ...(valid() as unknown as NoteCursor),
      armed: { tabId: 1 },
      lastInsert: { sectionId: "a" },
      lastResult: { result: "inserted" },
      hints: { undoShown: 2 },
    };
    const same = validateCursor(valid({ armed: { mine: true } }), stored);
    expect(same).toMatchObject({
      armed: { tabId: 1 },
      lastInsert: { sectionId: "a" },
      lastResult: { result: "inserted" },
      hints: { undoShown: 2 },
    });
    const other = validateCursor(valid({ noteId: "note-2", hints: { undoShown: 9 } }), stored);
    expect(other).not.toHaveProperty("armed");
    expect(other).not.toHaveProperty("hints");
  });
});

describe("cursor queries", () => {
  it.each([
    ["starts at 0 by default", ["pending", "pending"], undefined, 0],
    ["skips done and failed entries", ["done", "failed", "pending"], 0, 2],
    ["wraps around", ["pending", "done", "done"], 1, 0],
    ["looks at the start index itself", ["done", "pending"], 1, 1],
    ["a start past the end wraps", ["pending", "done"], 2, 0],
    ["none pending", ["done", "failed"], 0, null],
    ["an entry without state counts as pending", [undefined, "done"], 1, 0],
    ["an empty list", [], 0, null],
  ])("next pending: %s", (_name, states, start, expected) => {
    const list = states.map((state, i) => entry(`s${i}`, state));
    expect(nextPendingIndex(list, start)).toBe(expected);
  });

  it.each([
    ["the one after", ["pending", "pending", "pending"], 0, "S1"],
    ["skips done entries and wraps", ["pending", "done", "pending"], 2, "S0"],
    ["entry k itself counts as done", ["pending"], 0, null],
    ["the last one left", ["done", "pending", "done"], 1, null],
  ])("following title: %s", (_name, states, k, expected) => {
    const list = states.map((state, i) => entry(`s${i}`, state));
    expect(followingTitle(list, k)).toBe(expected);
  });

  it("builds the whole-note text and entry", () => {
    const list = [
      { title: "Subjective", text: "A", state: "done" },
      { title: "Plan", text: "B", state: "done" },
    ];
    expect(wholeNoteText(list)).toBe("SUBJECTIVE\nA\n\nPLAN\nB");
    expect(wholeNoteEntry(list)).toEqual({
      id: "__whole",
      title: "Whole note",
      text: "SUBJECTIVE\nA\n\nPLAN\nB",
      state: "done",
    });
    expect(wholeNoteEntry([{ ...list[0]!, state: "pending" }, list[1]!]).state).toBe("pending");
    expect(wholeNoteEntry([]).state).toBe("pending");
  });
});

describe("buildCursor", () => {
  const loaded = (markdown: string, id = "note-1") => ({
    note: { id, transcriptionId: "enc-1" },
    sections: sections(markdown, null),
  });
  const note = "## Subjective\nA\n## Objective\nB\n## Plan\nC";

  it("starts a new note at its first section, all pending", () => {
    const cursor = buildCursor(loaded(note), "Rex", null, "sections");
    expect(cursor).toEqual({
      noteId: "note-1",
      transcriptionId: "enc-1",
      patientName: "Rex",
      sections: [
        { id: "subjective", title: "Subjective", text: "A", state: "pending" },
        { id: "objective", title: "Objective", text: "B", state: "pending" },
        { id: "plan", title: "Plan", text: "C", state: "pending" },
      ],
      nextIndex: 0,
      mode: "sections",
    });
  });

  it("re-opening the same note keeps done states and the next section, but not unverified", () => {
    const previous = buildCursor(loaded(note), "Rex", null, "sections");
    previous.sections[0] = { ...previous.sections[0]!, state: "done", unverified: true };
    previous.nextIndex = 2;
    const again = buildCursor(loaded(note), "Rex", previous, "whole");
    expect(again.sections.map((s) => s.state)).toEqual(["done", "pending", "pending"]);
    expect(again.sections[0]).not.toHaveProperty("unverified");
    expect(again.nextIndex).toBe(2);
    expect(again.mode).toBe("whole");
  });

  it("a note whose sections moved resets next to the first pending entry", () => {
    const previous = buildCursor(loaded(note), "Rex", null, "sections");
    previous.sections[0]!.state = "done";
    previous.nextIndex = 2;
    const changed = buildCursor(loaded("## Subjective\nA\n## Assessment\nX\n## Objective\nB\n## Plan\nC"), "Rex", previous, "sections");
    expect(changed.sections.map((s) => [s.id, s.state])).toEqual([
      ["subjective", "done"],
      ["assessment", "pending"],
      ["objective", "pending"],
      ["plan", "pending"],
    ]);
    expect(changed.nextIndex).toBe(1);
  });

  it("another note ignores the previous cursor", () => {
    const previous = buildCursor(loaded(note), "Rex", null, "sections");
    previous.sections.forEach((s) => (s.state = "done"));
    previous.nextIndex = 1;
    const other = buildCursor(loaded(note, "note-2"), null, previous, "sections");
    expect(other.sections.every((s) => s.state === "pending")).toBe(true);
    expect(other.nextIndex).toBe(0);
    expect(other.patientName).toBeNull();
  });

  it("with every entry done the next index is null, and validation agrees", () => {
    const previous = buildCursor(loaded(note), "Rex", null, "sections");
    previous.sections.forEach((s) => (s.state = "done"));
    previous.nextIndex = null;
    const again = buildCursor(loaded(note), "Rex", previous, "sections");
    expect(again.nextIndex).toBeNull();
    expect(validateCursor(again, previous).nextIndex).toBeNull();
  });
});
