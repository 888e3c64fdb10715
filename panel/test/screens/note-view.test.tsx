// The note view on the whole page with the in-memory bridge: opening a note makes
// it the shortcut's note, and the view follows shortcut presses and button inserts.
import { afterEach, describe, expect, it } from "vitest";
import { pageStorage } from "../../src/storage/holder";
import { NoteView } from "../../src/screens/note/NoteView";
import { fieldTarget, opaqueTarget, startTestPanel, stopTestPanel, type TestPanel } from "../support/insert-panel";
import { ENCOUNTERS, fakeData, noteFor } from "../support/notes-data";
import { buttonNamed, click, mount, unmountAll, waitFor } from "../support/render";

afterEach(() => {
  unmountAll();
  stopTestPanel();
});

const rex = ENCOUNTERS[0]!;
const texts = (root: ParentNode, selector: string) =>
  [...root.querySelectorAll(selector)].map((element) => element.textContent?.trim());

async function openNote(
  commands: Parameters<typeof startTestPanel>[0] = {},
  props: { chord?: string | null; item?: typeof rex; prefs?: Record<string, unknown>; markdown?: string } = {},
) {
  const data = fakeData();
  if (props.markdown) data.notes.set(rex.id, noteFor(rex.id, props.markdown));
  const t = await startTestPanel(
    { get_target: { result: fieldTarget() }, insert: { result: { result: "inserted", copied: false } }, ...commands },
    data.handlers,
  );
  await pageStorage().local.set({ coachDismissed: true, confirmPromptSeen: true, ...props.prefs });
  const calls = { back: 0, settings: 0 };
  const root = mount(
    t,
    <NoteView
      item={props.item ?? rex}
      chord={"chord" in props ? props.chord : "Ctrl+Shift+E"}
      onBack={() => calls.back++}
      onOpenSettings={() => calls.settings++}
    />,
  );
  await waitFor(() => expect(root.querySelector(".section-row.next")).not.toBeNull());
  return { t, root, data, calls };
}

async function press(t: TestPanel) {
  t.bridge.emit("hotkey", null);
  await t.drain();
}

describe("opening a note", () => {
  it("shows its sections, makes it the shortcut's note and says what the next press inserts", async () => {
    const { t, root } = await openNote();
    expect(root.querySelector("h1")!.textContent).toBe("Rex");
    expect(texts(root, ".section-row .row-title")).toEqual(["Subjective", "Objective", "Assessment", "Plan", "Discharge"]);
    expect(root.querySelector(".section-row.next .insert-button")!.textContent).toBe("Insert Ctrl+Shift+E");
    expect(root.querySelector(".note-footer")!.textContent).toBe("Next: Subjective · click a field, press Ctrl+Shift+E");
    expect(root.querySelector(".note-progress")!.getAttribute("aria-label")).toBe("0 of 5 sections inserted");
    expect(root.querySelector(".discharge-line")!.textContent).toBe("Send this to the client from quorvel, or paste it here.");
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Back to notes");
    expect(await t.cursor()).toMatchObject({ noteId: `note-${rex.id}`, transcriptionId: rex.id, patientName: "Rex", nextIndex: 0 });
  });

  it.each([
    [{ error: "no-note", message: "This encounter has no note yet" }, "This encounter doesn't have a note yet. Check back once quorvel has written it.", false],
    [{ error: "network", message: "Can't reach quorvel. Check your connection and try again." }, "Can't reach quorvel. Check your connection and try again.", true],
  ])("a failed load (%j) shows its text", async (answer, text, retry) => {
    const data = fakeData();
    data.notes.set(rex.id, answer);
    const t = await startTestPanel({}, data.handlers);
    const root = mount(t, <NoteView item={rex} chord={null} onBack={() => undefined} onOpenSettings={() => undefined} />);
    await waitFor(() => expect(root.textContent).toContain(text));
    expect(root.querySelector(".retry-box") !== null).toBe(retry);
    if (retry) {
      data.notes.set(rex.id, noteFor(rex.id));
      await click(buttonNamed(root, "Try again"));
      await waitFor(() => expect(root.querySelectorAll(".section-row")).toHaveLength(5));
    }
  });
});

describe("following the shortcut", () => {
  it.each([
    ["a short text whole", "Owner reports limping since Monday.", "Owner reports limping since Monday."],
    [
      "a long one cut at 40 characters, white space collapsed",
      "Owner reports   limping\nsince Monday, worse after long walks.",
      "Owner reports limping since Monday, wors\u2026",
    ],
    [
      "a cut that ends on a space without it",
      "Owner reports limping since Monday, and also some stiffness.",
      "Owner reports limping since Monday, and\u2026",
    ],
  ])("marks the next section, folds inserted ones to their first words and counts them: %s", async (_name, text, shown) => {
    const { t, root } = await openNote({}, { markdown: `## Subjective\n${text}\n## Objective\nT 38.6 C, HR 112.` });
    await press(t);
    await waitFor(() => expect(root.querySelector(".section-row.next .row-title")!.textContent).toBe("Objective"));
    const folded = root.querySelector(".section-row.collapsed")!;
    expect(folded.querySelector(".row-title")!.textContent).toBe("Subjective (inserted)");
    expect(folded.querySelector(".row-snippet")!.textContent).toBe(shown);
    expect(root.querySelector(".note-progress")!.getAttribute("aria-label")).toBe("1 of 3 sections inserted");
    expect(root.querySelector(".progress-count")!.textContent).toBe("1/3");
  });

  it.each([
    [{ result: "rejected", copied: false }, "This field wouldn't take it. Click Copy, then paste it."],
    [{ result: "rejected", copied: true }, "Copied \u2014 press Ctrl+V in your field"],
    [{ result: "partial", copied: false }, "Only part of it fit in this field. Undo it there, or keep it."],
    [{ result: "elevated", copied: false }, "quorvel can't type into this program. Click Copy, then paste it."],
    [{ result: "no-field", copied: false }, "Click a field first."],
  ])("a press that ends %j leaves a notice under the section", async (outcome, notice) => {
    const { t, root } = await openNote({ insert: { result: outcome } });
    await press(t);
    await waitFor(() => expect(texts(root, ".row-notice")).toEqual([notice]));
    expect(root.querySelector(".section-row.next .row-title")!.textContent).toBe("Subjective");
  });

  it("an unverified paste keeps the row open with its warning and 'Insert again'", async () => {
    const { t, root } = await openNote({ insert: { result: { result: "unverified", copied: false } } });
    await press(t);
    await waitFor(() => expect(root.querySelector(".section-row.next .row-title")!.textContent).toBe("Objective"));
    const first = root.querySelector('.section-row[data-index="0"]')!;
    expect(first.classList.contains("collapsed")).toBe(false);
    expect(first.querySelector(".row-title")!.textContent).toBe("\u2713 Subjective (pasted, not checked)");
    expect(first.querySelector(".insert-button")!.textContent).toBe("Insert again");
    expect(first.querySelector(".row-notice")!.textContent).toBe("Pasted. quorvel can't check this field \u2014 make sure it's there.");
  });

  it("with everything in, the footer offers Start over, which unfolds every row", async () => {
    const { t, root } = await openNote();
    let field = 0;
    t.bridge.on("get_target", { answer: () => fieldTarget(`f${++field}`) });
    for (let i = 0; i < 5; i++) await press(t);
    await waitFor(() => expect(root.querySelector(".note-footer")!.textContent).toBe("\u2713 All sections inserted Start over"));
    expect(root.querySelectorAll(".section-row.collapsed")).toHaveLength(5);
    expect((await pageStorage().local.get("insertedEncounters")).insertedEncounters).toEqual([rex.id]);
    await click(buttonNamed(root, "Start over"));
    await waitFor(() => expect(root.querySelectorAll(".section-row.collapsed")).toHaveLength(0));
    expect(root.querySelector(".section-row.next .row-title")!.textContent).toBe("Subjective");
  });

  it.each([
    ["picking a folded row makes it next", async (_t: TestPanel, root: HTMLElement) => click(root.querySelector(".section-row.collapsed .row-pick")!)],
    // Every section is pending again, but the first one is what went in last.
    ["starting over makes the last inserted section next", async (t: TestPanel) => void (await t.send({ type: "resetSections" }))],
  ])("%s and the footer says (again)", async (_name, act) => {
    const { t, root } = await openNote();
    await press(t);
    await waitFor(() => expect(root.querySelector(".section-row.collapsed")).not.toBeNull());
    await act(t, root);
    await waitFor(() => expect(root.querySelector(".note-footer")!.textContent).toBe("Next: Subjective (again) · click a field, press Ctrl+Shift+E"));
    expect((await t.cursor())!.nextIndex).toBe(0);
  });
});

describe("button inserts", () => {
  it.each([
    ["rejected by the field", { get_target: { result: fieldTarget() }, insert: { result: { result: "rejected", copied: false } } }, "This field wouldn't take it. Copied \u2014 press Ctrl+V."],
    ["a window that cannot be checked", { get_target: { result: opaqueTarget() } }, "quorvel can't check this window, so Insert copies. Press Ctrl+V there, or use the shortcut."],
    ["no field, copy failing", { get_target: { result: { ...fieldTarget(), kind: "none", reason: "no-field" } }, copy_text: { result: false } }, "Click a field first."],
  ])("%s: the view copies the section and says so", async (_name, commands, notice) => {
    const { t, root } = await openNote(commands);
    await click(root.querySelector(".section-row.next .insert-button")!);
    await waitFor(() => expect(texts(root, ".row-notice")).toEqual([notice]));
    expect(t.bridge.callsOf("copy_text")).toEqual([{ text: "Owner reports limping since Monday." }]);
    expect(t.badges()).toEqual([]);
  });

  it("a same-field refusal turns the button into 'Insert here anyway', which forces it", async () => {
    const { t, root } = await openNote();
    await click(root.querySelector(".section-row.next .insert-button")!);
    await waitFor(() => expect(root.querySelector(".section-row.next .row-title")!.textContent).toBe("Objective"));
    await click(root.querySelector(".section-row.next .insert-button")!);
    await waitFor(() => expect(texts(root, ".row-notice")).toEqual(["Still in the previous field. Press again to add here."]));
    const anyway = buttonNamed(root, "Insert here anyway");
    expect(anyway.classList.contains("primary")).toBe(true);
    await click(anyway);
    await waitFor(() => expect(root.querySelector(".section-row.next .row-title")!.textContent).toBe("Assessment"));
    expect(t.bridge.callsOf("insert")).toHaveLength(2);
  });

  it("an insert in flight disables its button and reads 'Inserting…' after 300 ms; other clicks do nothing", async () => {
    const { t, root } = await openNote({ insert: { result: { result: "inserted", copied: false }, delayMs: 450 } });
    const button = root.querySelector<HTMLButtonElement>(".section-row.next .insert-button")!;
    await click(button);
    await click(root.querySelector('.section-row[data-index="3"] .insert-button')!);
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe("Insert Ctrl+Shift+E");
    await waitFor(() => expect(button.textContent).toBe("Inserting\u2026"));
    await waitFor(() => expect(root.querySelector(".section-row.next .row-title")!.textContent).toBe("Objective"));
    expect(t.bridge.callsOf("insert")).toHaveLength(1);
  });

  it("Copy reads 'Copied' for 1.5 s; a failed copy leaves a notice", async () => {
    const { t, root } = await openNote();
    const copy = root.querySelector<HTMLButtonElement>(".section-row.next .copy-button")!;
    await click(copy);
    await waitFor(() => expect(copy.textContent).toBe("Copied"));
    await waitFor(() => expect(copy.textContent).toBe("Copy"), 2500);
    t.bridge.on("copy_text", { error: "clipboard busy" });
    await click(copy);
    await waitFor(() => expect(texts(root, ".row-notice")).toEqual(["Couldn't copy. Select the text and copy it instead."]));
  });
});

describe("modes, footers and hints", () => {
  it("the whole-note mode is saved and inserts everything with one press", async () => {
    const { t, root } = await openNote();
    await click(buttonNamed(root, "Whole note"));
    await waitFor(() => expect(root.querySelector(".note-footer")!.textContent).toBe("Next: Whole note · click a field, press Ctrl+Shift+E"));
    expect((await pageStorage().local.get("noteMode")).noteMode).toBe("whole");
    expect(texts(root, ".section-row .row-title")).toEqual(["Whole note"]);
    await press(t);
    expect((t.bridge.callsOf("insert")[0]!.request as { text: string }).text).toMatch(/^SUBJECTIVE\nOwner reports/);
    await waitFor(() => expect(root.querySelector(".note-footer")!.textContent).toBe("\u2713 All sections inserted Start over"));
  });

  it.each([
    [null, "Shortcut not set · Set shortcut"],
    [undefined, "Next: Subjective"],
  ])("with the chord %j the footer reads %j", async (chord, footer) => {
    const { root, calls } = await openNote({}, { chord });
    expect(root.querySelector(".note-footer")!.textContent).toBe(footer);
    if (chord === null) {
      await click(buttonNamed(root, "Set shortcut"));
      expect(calls.settings).toBe(1);
      expect(root.querySelector(".section-row.next .insert-button")!.textContent).toBe("Insert");
    }
  });

  it("a note whose cursor another note took offers 'Use this note'", async () => {
    const { t, root } = await openNote();
    await t.send({ type: "setNoteCursor", cursor: { noteId: "other", transcriptionId: "t", sections: [] } });
    await waitFor(() => expect(root.querySelector(".note-footer")!.textContent).toBe("The shortcut is set to another note. Use this note"));
    await click(buttonNamed(root, "Use this note"));
    await waitFor(() => expect(root.querySelector(".note-footer")!.textContent).toContain("Next: Subjective"));
    expect((await t.cursor())!.noteId).toBe(`note-${rex.id}`);
  });

  it("the hint shows until dismissed; the safety prompt after the first section, once", async () => {
    const { t, root } = await openNote({}, { prefs: { coachDismissed: false, confirmPromptSeen: false } });
    expect(root.querySelector(".hint-card")!.textContent).toBe(
      "Click a field in your patient record, then press Ctrl+Shift+E. Each press inserts the next section.Got it",
    );
    await click(buttonNamed(root, "Got it"));
    expect(root.querySelector(".hint-card")).toBeNull();
    await press(t);
    await waitFor(() => expect(root.querySelector(".hint-card")!.textContent).toContain("Want a safety check?"));
    expect(root.querySelector(".hint-card p")!.textContent).toBe(
      "Want a safety check? quorvel can ask you to press Ctrl+Shift+E twice before the first section on each new page, so a note never lands in the wrong record.",
    );
    await click(buttonNamed(root, "Turn on"));
    expect(root.querySelector(".hint-card")).toBeNull();
    expect(await pageStorage().local.get(["coachDismissed", "confirmPromptSeen", "confirmFirstInsert"])).toEqual({
      coachDismissed: true,
      confirmPromptSeen: true,
      confirmFirstInsert: true,
    });
  });

  it("the patient check ends as unknown", async () => {
    const { root } = await openNote();
    await waitFor(() =>
      expect(root.querySelector(".patient-dot")!.getAttribute("title")).toBe(
        "Can't check the patient in this tab. Check the name before inserting.",
      ),
    );
  });
});
