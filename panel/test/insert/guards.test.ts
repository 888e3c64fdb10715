// The guards against a note landing in the wrong place, as decision tables over
// sequences of presses with their times, driven through the whole page.
import { afterEach, describe, expect, it, vi } from "vitest";
import { pageStorage } from "../../src/storage/holder";
import { COMBO, fieldTarget, opaqueTarget, planCursor, startTestPanel, stopTestPanel } from "../support/insert-panel";

afterEach(stopTestPanel);

const pending = () => ({
  ...planCursor(),
  sections: planCursor().sections.map((s) => ({ ...s, state: "pending" })),
  nextIndex: 0,
});

type Press = { at: number; target: Record<string, unknown>; button?: { sectionId: string; force?: true } };

/** Runs presses (or button inserts) at the given times; answers what each did. */
async function run(presses: Press[], options: { confirmFirstInsert?: boolean } = {}) {
  vi.useFakeTimers({ toFake: ["Date"] });
  let current: Record<string, unknown> = {};
  const t = await startTestPanel({
    get_target: { answer: () => current },
    insert: { result: { result: "inserted", copied: false } },
  });
  if (options.confirmFirstInsert) await pageStorage().local.set({ confirmFirstInsert: true });
  await t.send({ type: "setNoteCursor", cursor: pending() });
  const seen: string[] = [];
  for (const step of presses) {
    vi.setSystemTime(step.at);
    current = step.target;
    const inserts = t.bridge.callsOf("insert").length;
    const badges = t.badges().length;
    if (step.button) {
      const text = planCursor().sections.find((s) => s.id === step.button!.sectionId)!.text;
      const result = (await t.send({ type: "insertText", text, noteId: "note-1", ...step.button })) as { ok: boolean; reason?: string };
      seen.push(result.ok ? "inserted" : `refused ${result.reason}`);
    } else {
      t.bridge.emit("hotkey", null);
      await t.drain();
      const inserted = t.bridge.callsOf("insert").length > inserts;
      const badge = t.badges()[badges]?.[0] ?? "";
      seen.push(inserted ? "inserted" : `refused: ${badge}`);
    }
  }
  return { seen, t };
}

const field = (key: string, hwnd = 100) => fieldTarget(key, hwnd);

describe("same-field guard", () => {
  it("a second press into the same field within 60 s asks for a third within 3 s", async () => {
    const { seen } = await run([
      { at: 0, target: field("a") },
      { at: 1_000, target: field("a") },
      { at: 3_500, target: field("a") }, // within 3 s of the refused press
      { at: 10_000, target: field("a") },
      { at: 13_000, target: field("a") }, // exactly 3 s later: too late
      { at: 63_500, target: field("a") }, // 60 s after the last insert: no guard
    ]);
    expect(seen).toEqual([
      "inserted",
      `refused: Still in the Subjective field. Press ${COMBO} again to add Plan here.`,
      "inserted",
      `refused: Still in the Plan field. Press ${COMBO} again to add Discharge here.`,
      `refused: Still in the Plan field. Press ${COMBO} again to add Discharge here.`,
      "inserted",
    ]);
  });

  it("a button insert is guarded the same way, records the refusal and can be forced", async () => {
    const { seen, t } = await run([
      { at: 0, target: field("a"), button: { sectionId: "subjective" } },
      { at: 1_000, target: field("a"), button: { sectionId: "plan" } },
      { at: 2_000, target: field("a"), button: { sectionId: "plan", force: true } },
      // The forced insert used up the refused press: a shortcut press right after asks again.
      { at: 2_500, target: field("a") },
    ]);
    expect(seen).toEqual([
      "inserted",
      "refused same-field",
      "inserted",
      `refused: Still in the Plan field. Press ${COMBO} again to add Discharge here.`,
    ]);
    expect(t.badges().map(([text]) => text)).toEqual([
      `\u2713 Subjective \u2192 inserted\nCtrl+Z undoes\nNext: Plan ${COMBO}`,
      `Still in the Subjective field. Press ${COMBO} again to add Plan here.`,
      `\u2713 Plan \u2192 inserted\nCtrl+Z undoes\nNext: Discharge ${COMBO}`,
      `Still in the Plan field. Press ${COMBO} again to add Discharge here.`,
    ]);
  });
});

describe("confirm patient on new pages", () => {
  it("the first press into each window only arms; a second within 10 s inserts", async () => {
    const { seen, t } = await run(
      [
        { at: 0, target: field("a") },
        { at: 10_000, target: field("a") }, // 10 s later: arms again
        { at: 15_000, target: field("a") },
        { at: 16_000, target: field("b") }, // same window, other field: straight in
        { at: 17_000, target: field("c", 200) }, // another window arms again
        // The same window handle now showing another window key (a reused handle) arms again.
        { at: 18_000, target: { ...field("c", 200), windowKey: "200:Avimark.exe" } },
      ],
      { confirmFirstInsert: true },
    );
    const ask = `refused: Insert this note here? Press ${COMBO} again`;
    expect(seen).toEqual([ask, ask, "inserted", "inserted", ask, ask]);
    expect((await t.cursor())!.armed).toEqual({ tabId: 200, url: "200:Avimark.exe", at: 18_000 });
    expect((await t.cursor())!.lastResult).toMatchObject({ ok: false, reason: "armed" });
  });

  it("the button flow never asks", async () => {
    const { seen } = await run([{ at: 0, target: field("a"), button: { sectionId: "subjective" } }], {
      confirmFirstInsert: true,
    });
    expect(seen).toEqual(["inserted"]);
  });
});

describe("windows that cannot be checked", () => {
  it("ask once per window key within 10 s and stay confirmed until sign-out", async () => {
    const { seen, t } = await run([
      { at: 0, target: opaqueTarget(300) },
      { at: 10_000, target: opaqueTarget(300) }, // too late: asks again
      { at: 12_000, target: opaqueTarget(300) },
      { at: 13_000, target: opaqueTarget(300) }, // confirmed
      { at: 14_000, target: opaqueTarget(301, true) },
    ]);
    expect(seen).toEqual([
      `refused: Insert this note into this window? Press ${COMBO} again`,
      `refused: Insert this note into this window? Press ${COMBO} again`,
      "inserted",
      "inserted",
      `refused: Insert this note into this remote window? Press ${COMBO} again\nIt only pastes with clipboard sharing on.`,
    ]);
    // Signing out forgets the confirmed windows.
    await pageStorage().local.remove("quorvel-auth");
    await t.drain();
    expect(t.panel.services.guard.state.confirmedWindows.size).toBe(0);
    expect(t.bridge.callsOf("clear_clipboard")).toEqual([{}]);
  });

  it("names the patient and drops the chord when there is none", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const t = await startTestPanel({
      hotkey_status: { result: { combo: "", active: false, conflict: false, allowlist: [] } },
      get_target: { result: opaqueTarget() },
    });
    await t.send({ type: "setNoteCursor", cursor: planCursor("Rex") });
    t.bridge.emit("hotkey", null);
    await t.drain();
    expect(t.badges()).toEqual([["Insert Rex's note into this window? Press again", "warning"]]);
  });
});

describe("button inserts", () => {
  it.each([
    ["opaque", opaqueTarget(), "opaque"],
    ["elevated", { ...fieldTarget(), kind: "none", reason: "elevated" }, "elevated"],
    ["nothing focused", { ...fieldTarget(), kind: "none", reason: "no-field" }, "no-field"],
  ])("into a target that is no field (%s) types nothing and records nothing", async (_name, target, reason) => {
    const t = await startTestPanel({ get_target: { result: target } });
    await t.send({ type: "setNoteCursor", cursor: planCursor() });
    const before = await t.cursor();
    expect(await t.send({ type: "insertText", text: "Rest.", sectionId: "plan", noteId: "note-1" })).toEqual({ ok: false, reason });
    expect(t.bridge.callsOf("insert")).toEqual([]);
    expect(t.badges()).toEqual([]);
    expect(await t.cursor()).toEqual(before);
  });

  it.each([
    ["another note", { noteId: "note-2", sectionId: "plan" }],
    ["no section", { noteId: "note-1" }],
    ["an unknown section", { noteId: "note-1", sectionId: "nope" }],
  ])("for %s types without guard, badge or progress", async (_name, extra) => {
    const t = await startTestPanel({
      get_target: { result: fieldTarget() },
      insert: { result: { result: "inserted", copied: false } },
    });
    await t.send({ type: "setNoteCursor", cursor: planCursor() });
    const before = await t.cursor();
    expect(await t.send({ type: "insertText", text: "Other text", ...extra })).toEqual({ ok: true });
    expect(await t.send({ type: "insertText", text: "Other text", ...extra })).toEqual({ ok: true });
    expect(t.bridge.callsOf("insert")[0]).toEqual({
      request: { text: "Other text", trigger: "button", expectKey: "field-1", copyOnFail: false },
    });
    expect(t.badges()).toEqual([]);
    expect(await t.cursor()).toEqual(before);
  });

  it.each([
    ["rejected", null, "rejected"],
    ["partial", "Only part of Plan fit in this field", "partial"],
    ["foreign", "Something else went into this field \u2014 check it\nPlan wasn't inserted", "rejected"],
  ])("a %s outcome shows a badge only where the user must check the field", async (result, badge, reason) => {
    const t = await startTestPanel({
      get_target: { result: fieldTarget() },
      insert: { result: { result, copied: false } },
    });
    await t.send({ type: "setNoteCursor", cursor: planCursor() });
    expect(await t.send({ type: "insertText", text: "Rest.", sectionId: "plan", noteId: "note-1" })).toEqual({ ok: false, reason });
    expect(t.badges().map(([text]) => text)).toEqual(badge ? [badge] : []);
    expect((await t.cursor())!.lastResult).toMatchObject({ ok: false, reason, sectionId: "plan" });
  });

  it.each([
    [{ text: 5 }, "text must be a string under 100,000 characters"],
    [{ text: "x".repeat(100_001) }, "text must be a string under 100,000 characters"],
    [{ text: "x", sectionId: 3 }, "sectionId must be a string"],
    [{ text: "x", noteId: {} }, "noteId must be a string"],
  ])("refuses %j", async (message, error) => {
    const t = await startTestPanel({ get_target: { result: fieldTarget() } });
    expect(await t.send({ type: "insertText", ...message })).toEqual({ error: "bad-request", message: error });
    expect(t.bridge.callsOf("get_target")).toEqual([]);
  });

  it("a text of exactly 100,000 characters is accepted, and a native error comes back as an error result", async () => {
    const t = await startTestPanel({ get_target: { result: fieldTarget() }, insert: { error: "text is too long" } });
    expect(await t.send({ type: "insertText", text: "x".repeat(100_000) })).toEqual({
      error: "api",
      status: 0,
      message: "text is too long",
    });
  });
});
