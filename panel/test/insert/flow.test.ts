// The insert flow driven through the whole page on the in-memory bridge: the
// `hotkey` event and the "insertText" message, with scripted `get_target` and
// `insert` answers.
import { afterEach, describe, expect, it, vi } from "vitest";
import { pageStorage } from "../../src/storage/holder";
import {
  COMBO,
  fieldTarget,
  noneTarget,
  opaqueTarget,
  planCursor,
  startTestPanel,
  stopTestPanel,
  type TestPanel,
} from "../support/insert-panel";

afterEach(stopTestPanel);

async function withCursor(cursor: Record<string, unknown>, commands: Parameters<typeof startTestPanel>[0] = {}) {
  const t = await startTestPanel(commands);
  expect(await t.send({ type: "setNoteCursor", cursor })).toHaveProperty("cursor");
  return t;
}

async function press(t: TestPanel) {
  t.bridge.emit("hotkey", null);
  await t.drain();
}

type Row = {
  outcome: { result: string; copied: boolean; clipboardChanged?: true };
  badge: [string, string] | null;
  reason: string | null; // null: success
  planState: string;
  unverified?: true;
};

// Every outcome of a shortcut press into a field, for the section "Plan" with
// "Discharge" after it and no patient name.
const outcomes: Row[] = [
  {
    outcome: { result: "inserted", copied: false },
    badge: [`\u2713 Plan \u2192 inserted\nCtrl+Z undoes\nNext: Discharge ${COMBO}`, "success"],
    reason: null,
    planState: "done",
  },
  {
    outcome: { result: "unverified", copied: false },
    badge: ["Pasted Plan \u2014 check it's there", "warning"],
    reason: null,
    planState: "done",
    unverified: true,
  },
  {
    outcome: { result: "unverified", copied: false, clipboardChanged: true },
    badge: ["The clipboard changed during the paste \u2014 check what went in", "warning"],
    reason: null,
    planState: "done",
    unverified: true,
  },
  { outcome: { result: "partial", copied: false }, badge: ["Only part of Plan fit in this field", "warning"], reason: "partial", planState: "pending" },
  { outcome: { result: "rejected", copied: true }, badge: ["Copied Plan \u2014 press Ctrl+V", "warning"], reason: "copied", planState: "pending" },
  { outcome: { result: "rejected", copied: false }, badge: ["This field wouldn't accept the text.", "error"], reason: "rejected", planState: "pending" },
  {
    outcome: { result: "foreign", copied: true },
    badge: ["Something else went into this field \u2014 check it\nCopied Plan \u2014 press Ctrl+V", "error"],
    reason: "copied",
    planState: "pending",
  },
  {
    outcome: { result: "foreign", copied: false },
    badge: ["Something else went into this field \u2014 check it\nPlan wasn't inserted", "error"],
    reason: "rejected",
    planState: "pending",
  },
  {
    outcome: { result: "elevated", copied: true },
    badge: ["quorvel can't type into this program. Press Ctrl+V to paste.", "error"],
    reason: "copied",
    planState: "pending",
  },
  {
    outcome: { result: "elevated", copied: false },
    badge: ["quorvel can't type into this program. Copy the section from the panel.", "error"],
    reason: "elevated",
    planState: "pending",
  },
  { outcome: { result: "opaque", copied: true }, badge: ["Copied Plan \u2014 press Ctrl+V", "warning"], reason: "copied", planState: "pending" },
  { outcome: { result: "opaque", copied: false }, badge: null, reason: "opaque", planState: "pending" },
  { outcome: { result: "no-field", copied: true }, badge: ["Copied Plan \u2014 press Ctrl+V", "warning"], reason: "copied", planState: "pending" },
  {
    outcome: { result: "no-field", copied: false },
    badge: [`No field selected. Click into a field, then press ${COMBO}.`, "error"],
    reason: "no-field",
    planState: "pending",
  },
  {
    outcome: { result: "changed", copied: false },
    badge: [`No field selected. Click into a field, then press ${COMBO}.`, "error"],
    reason: "no-field",
    planState: "pending",
  },
  { outcome: { result: "keys-held", copied: true }, badge: ["Copied Plan \u2014 press Ctrl+V", "warning"], reason: "copied", planState: "pending" },
];

describe("a shortcut press: every outcome", () => {
  it.each(outcomes)("$outcome.result (copied $outcome.copied) → $badge", async (row) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(1_000_000);
    const t = await withCursor(planCursor(), {
      get_target: { result: fieldTarget() },
      insert: { result: row.outcome },
    });
    await press(t);

    expect(t.bridge.callsOf("insert")).toEqual([
      { request: { text: "Rest.", trigger: "hotkey", expectKey: "field-1", copyOnFail: true } },
    ]);
    expect(t.badges()).toEqual(row.badge ? [row.badge] : []);
    const cursor = (await t.cursor()) as ReturnType<typeof planCursor> & Record<string, unknown>;
    const plan = cursor.sections[1] as Record<string, unknown>;
    expect(plan.state).toBe(row.planState);
    expect(plan.unverified).toBe(row.unverified);
    if (row.reason === null) {
      expect(cursor.lastResult).toEqual({ ok: true, sectionId: "plan", at: 1_000_000 });
      expect(cursor.nextIndex).toBe(2);
      expect(cursor.lastInsert).toEqual({ tabId: 100, frameId: 0, sectionId: "plan", at: 1_000_000, origin: "Cornerstone.exe" });
      expect(cursor.armed).toEqual({ tabId: 100, url: "100:Cornerstone.exe", at: 1_000_000, confirmed: true });
      expect(cursor.hints).toEqual({ undoShown: 1 });
    } else {
      expect(cursor.lastResult).toEqual({ ok: false, reason: row.reason, sectionId: "plan", at: 1_000_000 });
      expect(cursor.nextIndex).toBe(1);
      expect(cursor.lastInsert).toBeUndefined();
      expect(cursor.armed).toBeUndefined();
      expect(cursor.hints).toBeUndefined();
    }
  });
});

describe("a shortcut press without a field: the clipboard fallback", () => {
  it.each([
    [noneTarget("elevated"), { result: true }, ["quorvel can't type into this program. Press Ctrl+V to paste.", "error"], "copied"],
    [noneTarget("elevated"), { result: false }, ["quorvel can't type into this program. Copy the section from the panel.", "error"], "elevated"],
    [noneTarget("no-field"), { result: true }, ["Copied Plan \u2014 press Ctrl+V", "warning"], "copied"],
    [noneTarget("read-only"), { result: false }, [`No field selected. Click into a field, then press ${COMBO}.`, "error"], "no-field"],
  ])("%j, copy %j", async (target, copy, badge, reason) => {
    const t = await withCursor(planCursor(), { get_target: { result: target }, copy_text: copy });
    await press(t);
    expect(t.bridge.callsOf("copy_text")).toEqual([{ text: "Rest." }]);
    expect(t.bridge.callsOf("insert")).toEqual([]);
    expect(t.badges()).toEqual([badge]);
    const cursor = (await t.cursor())!;
    expect(cursor.nextIndex).toBe(1);
    expect(cursor.lastResult).toMatchObject({ ok: false, reason, sectionId: "plan" });
  });

  it("a failing copy_text ends the press without badge or change", async () => {
    const t = await withCursor(planCursor(), { get_target: { result: noneTarget() }, copy_text: { error: "text is too long" } });
    const before = await t.cursor();
    await press(t);
    expect(t.badges()).toEqual([]);
    expect(await t.cursor()).toEqual(before);
  });

  it("a failing get_target or insert ends the press without badge or change", async () => {
    const t = await withCursor(planCursor(), { get_target: { error: "worker gone" } });
    const before = await t.cursor();
    await press(t);
    t.bridge.on("get_target", { result: fieldTarget() }).on("insert", { error: "text is too long" });
    await press(t);
    expect(t.badges()).toEqual([]);
    expect(await t.cursor()).toEqual(before);
  });
});

describe("a shortcut press: no note, nothing left, success texts", () => {
  it("without a note it brings the panel forward and says so", async () => {
    const t = await startTestPanel({ get_target: { result: fieldTarget() } });
    await press(t);
    expect(t.bridge.callsOf("show_panel")).toEqual([{}]);
    expect(t.badges()).toEqual([["Open a note in the quorvel panel first", "warning"]]);
    expect(t.bridge.callsOf("get_target")).toEqual([]);
  });

  it("with every section in it only says so", async () => {
    const t = await withCursor({ ...planCursor(), sections: planCursor().sections.map((s) => ({ ...s, state: "done" })) }, {
      get_target: { result: fieldTarget() },
    });
    await press(t);
    expect(t.badges()).toEqual([["\u2713 All sections inserted", "success"]]);
    expect(t.bridge.callsOf("get_target")).toEqual([]);
  });

  it("names the patient, drops the undo line after two successes and ends with all inserted", async () => {
    let field = 0;
    const t = await withCursor(
      { ...planCursor("  Rex "), sections: planCursor().sections.map((s) => ({ ...s, state: "pending" })), nextIndex: 0 },
      {
        get_target: { answer: () => fieldTarget(`field-${++field}`) },
        insert: { result: { result: "inserted", copied: false } },
      },
    );
    t.bridge.emit("hotkey-status", { combo: "Ctrl+Alt+K", active: true, conflict: true, allowlist: [] });
    await press(t);
    await press(t);
    await press(t);
    expect(t.badges()).toEqual([
      ["\u2713 Subjective \u2192 Rex\nCtrl+Z undoes\nNext: Plan", "success"],
      ["\u2713 Plan \u2192 Rex\nCtrl+Z undoes\nNext: Discharge", "success"],
      ["\u2713 All sections inserted", "success"],
    ]);
    expect((await t.cursor())!.hints).toEqual({ undoShown: 2 });
    expect((await pageStorage().local.get("insertedEncounters")).insertedEncounters).toEqual([planCursor().transcriptionId]);
  });

  it("the whole note goes in at once, unverified, and finishes the note", async () => {
    const t = await withCursor({ ...planCursor("Rex"), mode: "whole" }, {
      get_target: { result: fieldTarget() },
      insert: { result: { result: "unverified", copied: false } },
    });
    await pageStorage().local.set({ insertedEncounters: [planCursor().transcriptionId, "other"] });
    await press(t);
    expect(t.bridge.callsOf("insert")[0]!.request).toMatchObject({
      text: "SUBJECTIVE\nLimping.\n\nPLAN\nRest.\n\nDISCHARGE\nCall us.",
    });
    // unverified: a warning, but the note counts as in
    expect(t.badges()).toEqual([["Pasted Whole note \u2014 check it's there", "warning"]]);
    const cursor = (await t.cursor())!;
    expect(cursor.nextIndex).toBeNull();
    expect((cursor.sections as { state: string; unverified?: true }[]).every((s) => s.state === "done" && s.unverified)).toBe(true);
    expect(cursor.lastResult).toMatchObject({ ok: true, sectionId: "__whole" });
    expect(cursor.lastInsert).toMatchObject({ sectionId: "__whole" });
    expect((await pageStorage().local.get("insertedEncounters")).insertedEncounters).toEqual([
      "other",
      planCursor().transcriptionId,
    ]);
  });

  it.each([
    ["Rex", "\u2713 Whole note \u2192 Rex\nCtrl+Z undoes"],
    [null, "\u2713 Whole note inserted\nCtrl+Z undoes"],
  ])("the whole note's success text with patient %j", async (patient, badge) => {
    const t = await withCursor({ ...planCursor(patient), mode: "whole" }, {
      get_target: { result: fieldTarget() },
      insert: { result: { result: "inserted", copied: false } },
    });
    await press(t);
    expect(t.badges()).toEqual([[badge, "success"]]);
  });

  it("keeps only the last 500 inserted encounters", async () => {
    const t = await withCursor({ ...planCursor(), mode: "whole" }, {
      get_target: { result: fieldTarget() },
      insert: { result: { result: "inserted", copied: false } },
    });
    const old = Array.from({ length: 500 }, (_, i) => `enc-${i}`);
    await pageStorage().local.set({ insertedEncounters: old });
    await press(t);
    const kept = (await pageStorage().local.get("insertedEncounters")).insertedEncounters as string[];
    expect(kept).toHaveLength(500);
    expect(kept[0]).toBe("enc-1");
    expect(kept[499]).toBe(planCursor().transcriptionId);
  });
});

describe("cursor progress over a run of presses", () => {
  it("moves on after successes, stays on a failure, starts over after a reset", async () => {
    const answers = ["inserted", "rejected", "inserted", "inserted"];
    let field = 0;
    const t = await withCursor(
      { ...planCursor(), sections: planCursor().sections.map((s) => ({ ...s, state: "pending" })), nextIndex: 0 },
      {
        get_target: { answer: () => fieldTarget(`field-${++field}`) },
        insert: { answer: () => ({ result: answers.shift() ?? "inserted", copied: false }) },
      },
    );
    const progress: unknown[] = [];
    const snapshot = async () => {
      const cursor = (await t.cursor())!;
      progress.push([cursor.nextIndex, (cursor.sections as { state: string }[]).map((s) => s.state[0]).join("")]);
    };
    await press(t); // Subjective in
    await snapshot();
    await press(t); // Plan rejected
    await snapshot();
    await press(t); // Plan again, in
    await snapshot();
    await press(t); // Discharge in: done
    await snapshot();
    expect(await t.send({ type: "resetSections" })).toHaveProperty("cursor.nextIndex", 0);
    await press(t); // Subjective again
    await snapshot();
    expect(progress).toEqual([
      [1, "dpp"],
      [1, "dpp"],
      [2, "ddp"],
      [null, "ddd"],
      [1, "dpp"],
    ]);
    expect(t.bridge.callsOf("insert").map((call) => (call.request as { text: string }).text)).toEqual([
      "Limping.",
      "Rest.",
      "Rest.",
      "Call us.",
      "Limping.",
    ]);
  });

  it("presses that arrive during an insert wait their turn", async () => {
    let field = 0;
    const t = await withCursor(
      { ...planCursor(), sections: planCursor().sections.map((s) => ({ ...s, state: "pending" })), nextIndex: 0 },
      {
        get_target: { answer: () => fieldTarget(`field-${++field}`) },
        insert: { result: { result: "inserted", copied: false }, delayMs: 10 },
      },
    );
    t.bridge.emit("hotkey", null);
    t.bridge.emit("hotkey", null);
    await t.drain();
    expect(t.bridge.callsOf("insert").map((call) => (call.request as { text: string }).text)).toEqual(["Limping.", "Rest."]);
    expect(t.bridge.commandNames().filter((c) => c === "get_target" || c === "insert")).toEqual([
      "get_target",
      "insert",
      "get_target",
      "insert",
    ]);
  });
});
