import { describe, expect, it } from "vitest";
import { createDispatcher } from "../../src/messages/dispatcher";
import { cursorHandlers } from "../../src/notes/cursor-handlers";
import { createCursorQueue } from "../../src/notes/cursor-queue";
import { NOTE_CURSOR_KEY } from "../../src/storage/keys";
import { createPageStorage } from "../../src/storage/storage";

function setup() {
  const storage = createPageStorage({
    sessionSet: async () => null,
    sessionDelete: async () => null,
    prefsSave: async () => null,
  });
  const queue = createCursorQueue(() => storage.session);
  const send = createDispatcher(cursorHandlers(queue));
  const stored = async () => (await storage.session.get(NOTE_CURSOR_KEY))[NOTE_CURSOR_KEY];
  return { storage, queue, send, stored };
}

const cursor = {
  noteId: "note-1",
  transcriptionId: "enc-1",
  patientName: "Rex",
  sections: [
    { id: "subjective", title: "Subjective", text: "A", state: "done", unverified: true },
    { id: "plan", title: "Plan", text: "B" },
    { id: "discharge", title: "Discharge", text: "C" },
  ],
  nextIndex: 0,
};

describe("cursor queue", () => {
  it("runs steps one after another, each seeing what the previous one stored", async () => {
    const { queue } = setup();
    const seen: unknown[] = [];
    const step = (value: number) => async (stored: unknown) => {
      seen.push(stored);
      await new Promise((resolve) => setTimeout(resolve, 5 - value));
      return { next: { sections: [], n: value }, value };
    };
    const results = await Promise.all([queue.run(step(1)), queue.run(step(2)), queue.run(step(3))]);
    expect(results).toEqual([1, 2, 3]);
    expect(seen).toEqual([null, { sections: [], n: 1 }, { sections: [], n: 2 }]);
  });

  it("a failing step fails its own caller only, and the next step still runs", async () => {
    const { queue, stored } = setup();
    const first = queue.run(() => ({ next: { sections: [], n: 1 }, value: "one" }));
    const failing = queue.run(() => {
      throw new Error("broken step");
    });
    const after = queue.run((current) => ({ next: undefined, value: current }));
    await expect(first).resolves.toBe("one");
    await expect(failing).rejects.toThrow("broken step");
    await expect(after).resolves.toEqual({ sections: [], n: 1 });
    expect(await stored()).toEqual({ sections: [], n: 1 });
  });

  it("next: null removes the cursor, an absent next leaves it", async () => {
    const { queue, stored } = setup();
    await queue.run(() => ({ next: { sections: [] }, value: null }));
    await queue.run(() => ({ value: null }));
    expect(await stored()).toEqual({ sections: [] });
    await queue.run(() => ({ next: null, value: null }));
    expect(await stored()).toBeUndefined();
  });
});

describe("cursor messages", () => {
  it("getNoteCursor answers null without a cursor or without a sections array", async () => {
    const { send, storage } = setup();
    expect(await send({ type: "getNoteCursor" })).toEqual({ cursor: null });
    await storage.session.set({ [NOTE_CURSOR_KEY]: { noteId: "x" } });
    expect(await send({ type: "getNoteCursor" })).toEqual({ cursor: null });
  });

  it("setNoteCursor validates, stores and answers the stored cursor", async () => {
    const { send, stored } = setup();
    const reply = (await send({ type: "setNoteCursor", cursor })) as { cursor: Record<string, unknown> };
    expect(reply.cursor.nextIndex).toBe(1); // 0 pointed at a done entry
    expect(await stored()).toEqual(reply.cursor);
    expect(await send({ type: "getNoteCursor" })).toEqual(reply);
  });

  it("a rejected cursor leaves the stored one unchanged", async () => {
    const { send, stored } = setup();
    await send({ type: "setNoteCursor", cursor });
    const before = await stored();
    const tooLong = { ...cursor, sections: [{ id: "a", title: "A", text: "x".repeat(100001) }] };
    expect(await send({ type: "setNoteCursor", cursor: tooLong })).toEqual({
      error: "bad-request",
      message: "section.text must be a string under 100000 characters",
    });
    expect(await stored()).toEqual(before);
  });

  it.each([
    ["setNextSection", { sectionId: "plan" }],
    ["setNoteMode", { mode: "whole" }],
    ["resetSections", {}],
  ])("%s without a cursor answers 'No note is open'", async (type, args) => {
    const { send } = setup();
    expect(await send({ type, ...args })).toEqual({ error: "bad-request", message: "No note is open" });
  });

  it.each([
    [{ sectionId: "  " }, "sectionId is required"],
    [{}, "sectionId is required"],
    [{ sectionId: "assessment" }, "sectionId is not in the current note"],
  ])("setNextSection %j answers %j", async (args, message) => {
    const { send } = setup();
    await send({ type: "setNoteCursor", cursor });
    expect(await send({ type: "setNextSection", ...args })).toEqual({ error: "bad-request", message });
  });

  it("setNextSection may point at a done entry", async () => {
    const { send } = setup();
    await send({ type: "setNoteCursor", cursor });
    const reply = (await send({ type: "setNextSection", sectionId: "subjective" })) as {
      cursor: { nextIndex: number };
    };
    expect(reply.cursor.nextIndex).toBe(0);
  });

  it("setNoteMode changes only the mode and refuses other modes", async () => {
    const { send, stored } = setup();
    await send({ type: "setNoteCursor", cursor });
    const before = (await stored()) as Record<string, unknown>;
    expect(await send({ type: "setNoteMode", mode: "pages" })).toEqual({
      error: "bad-request",
      message: "mode must be sections or whole",
    });
    const reply = (await send({ type: "setNoteMode", mode: "whole" })) as { cursor: unknown };
    expect(reply.cursor).toEqual({ ...before, mode: "whole" });
  });

  it("resetSections makes every entry pending, drops unverified and starts from the first", async () => {
    const { send, storage } = setup();
    await storage.session.set({
      [NOTE_CURSOR_KEY]: {
        ...cursor,
        sections: cursor.sections.map((s) => ({ ...s, state: "done", unverified: true })),
        nextIndex: null,
        lastResult: { result: "inserted" },
      },
    });
    const reply = (await send({ type: "resetSections" })) as { cursor: Record<string, unknown> };
    expect(reply.cursor.nextIndex).toBe(0);
    expect(reply.cursor.lastResult).toEqual({ result: "inserted" });
    expect(reply.cursor.sections).toEqual([
      { id: "subjective", title: "Subjective", text: "A", state: "pending" },
      { id: "plan", title: "Plan", text: "B", state: "pending" },
      { id: "discharge", title: "Discharge", text: "C", state: "pending" },
    ]);
  });

  it("resetSections on an empty note leaves next null", async () => {
    const { send } = setup();
    await send({ type: "setNoteCursor", cursor: { ...cursor, sections: [] } });
    const reply = (await send({ type: "resetSections" })) as { cursor: { nextIndex: unknown } };
    expect(reply.cursor.nextIndex).toBeNull();
  });

  it("messages wait for a running insert step and then see its result", async () => {
    const { send, queue } = setup();
    await send({ type: "setNoteCursor", cursor });
    let release!: () => void;
    const insert = queue.run(async (stored) => {
      await new Promise<void>((resolve) => (release = resolve));
      const current = stored as typeof cursor;
      return { next: { ...current, nextIndex: 2 }, value: "inserted" };
    });
    const read = send({ type: "getNoteCursor" });
    await new Promise((resolve) => setTimeout(resolve, 5));
    release();
    expect(await insert).toBe("inserted");
    expect(((await read) as { cursor: { nextIndex: number } }).cursor.nextIndex).toBe(2);
  });

  it("announces every change through the session area", async () => {
    const { send, storage } = setup();
    const seen: [string[], string][] = [];
    storage.addListener((changes, area) => seen.push([Object.keys(changes), area]));
    await send({ type: "setNoteCursor", cursor });
    await send({ type: "setNoteMode", mode: "whole" });
    await Promise.resolve();
    expect(seen).toEqual([
      [[NOTE_CURSOR_KEY], "session"],
      [[NOTE_CURSOR_KEY], "session"],
    ]);
  });
});
