// The notes list and the note view together, on the whole page with stand-in
// data messages.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { NotesScreen } from "../../src/screens/NotesScreen";
import { pageStorage } from "../../src/storage/holder";
import { fieldTarget, startTestPanel, stopTestPanel } from "../support/insert-panel";
import { encounter, ENCOUNTERS, fakeData, uuid } from "../support/notes-data";
import { buttonNamed, click, mount, unmountAll, waitFor } from "../support/render";

afterEach(() => {
  unmountAll();
  stopTestPanel();
});

async function openList(
  options: {
    items?: ReturnType<typeof encounter>[];
    search?: (q: string) => unknown;
    listFault?: (message: Record<string, unknown>) => unknown;
    practice?: string | null;
  } = {},
) {
  const data = fakeData(options.items ?? ENCOUNTERS, { search: options.search, listFault: options.listFault });
  const t = await startTestPanel(
    { get_target: { result: fieldTarget() }, insert: { result: { result: "inserted", copied: false } } },
    data.handlers,
  );
  await pageStorage().local.set({ coachDismissed: true, confirmPromptSeen: true });
  const switched: number[] = [];
  const root = mount(
    t,
    <NotesScreen practiceName={options.practice ?? null} onSwitchToPersonal={() => switched.push(1)} />,
  );
  await waitFor(() => expect(root.querySelector(".skeleton-list")).toBeNull());
  const input = root.querySelector<HTMLInputElement>(".search-input")!;
  const type = async (value: string) =>
    act(() => {
      input.value = value;
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  const key = async (name: string) => act(() => void input.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true })));
  const names = () => [...root.querySelectorAll(".notes-screen-list .list-row .row-name")].map((row) => row.textContent);
  const headings = () => [...root.querySelectorAll(".group-heading")].map((heading) => heading.textContent);
  return { t, root, data, input, type, key, names, headings, switched };
}

const buttons = (root: ParentNode) => [...root.querySelectorAll("button")].map((button) => button.textContent?.trim());

describe("the list", () => {
  it("groups by day and shows each status", async () => {
    const { root, names, headings, input, data } = await openList();
    expect(headings()).toEqual(["Today", "Yesterday", "Earlier"]);
    expect(names()).toEqual(["Rex", "Bella", "Milo (opens quorvel)", "Luna", "Unnamed patient (opens quorvel)"]);
    const milo = root.querySelectorAll(".list-row")[2]!;
    expect(milo.querySelector(".chip")!.textContent).toBe("Needs credit");
    expect(milo.querySelector(".row-summary")!.textContent).toBe("Add credit in quorvel to finish this note");
    expect(milo.getAttribute("title")).toBe("Opens in quorvel");
    expect(root.querySelectorAll(".list-row")[1]!.getAttribute("aria-disabled")).toBe("true");
    expect(document.activeElement).toBe(input);
    expect(data.sent.filter((m) => m.type === "prefetchNotes")).toEqual([
      { type: "prefetchNotes", transcriptionIds: [uuid(1), uuid(4)] },
    ]);
  });

  it("filters at once on one letter, asks the server 300 ms after two, and shows older matches below", async () => {
    const older = encounter(40, { patientName: "Rexford", summary: "Old visit", encounterDate: "2024-03-01T10:00:00Z" });
    const { type, names, headings, data, root } = await openList({
      search: (q) => ({ patients: [{ id: "pat", name: "Rex", species: "Dog", ownerName: "Ann Lee" }], encounters: [ENCOUNTERS[0], older].filter(() => q.length > 1) }),
    });
    await type("r");
    expect(names()).toEqual(["Rex"]);
    await type("re");
    await type("rex");
    const searches = () => data.sent.filter((m) => m.type === "searchEncounters");
    expect(searches()).toEqual([]);
    expect(root.textContent).toContain("Searching older notes…");
    await waitFor(() => expect(searches()).toEqual([{ type: "searchEncounters", q: "rex" }]));
    await waitFor(() => expect(headings()).toEqual(["Patients", "Today", "Older matches"]));
    expect(names()).toEqual(["Rex", "Rex", "Rexford"]);
    expect(root.querySelector(".patient-row .row-summary")!.textContent).toBe("Dog · Ann Lee");
  });

  it("a keystroke restarts the list's fade only when it changes which rows show; rows that come back slide in", async () => {
    const { type, root, names } = await openList();
    const fade = () => root.querySelector(".list-rows")!.className;
    const start = fade();
    await type("lu");
    const narrowed = fade();
    expect(narrowed).not.toBe(start);
    await type("lun");
    expect(names()).toEqual(["Luna"]);
    expect(fade()).toBe(narrowed);
    await type("");
    expect(fade()).not.toBe(narrowed);
    const sliding = [...root.querySelectorAll(".list-row")].map((row) => [
      row.querySelector(".row-name")!.textContent,
      row.classList.contains("entering"),
    ]);
    expect(sliding).toEqual([
      ["Rex", true],
      ["Bella", true],
      ["Milo (opens quorvel)", true],
      ["Luna", false],
      ["Unnamed patient (opens quorvel)", true],
    ]);
  });

  it("drops the answer for a query the user has typed past", async () => {
    const older = encounter(40, { patientName: "Rexford", summary: "Old visit", encounterDate: "2024-03-01T10:00:00Z" });
    let answerRex!: (value: unknown) => void;
    const { type, names, data, root } = await openList({
      search: (q) => (q === "rex" ? new Promise((resolve) => (answerRex = resolve)) : new Promise(() => undefined)),
    });
    await type("rex");
    await waitFor(() => expect(data.sent.filter((m) => m.type === "searchEncounters")).toHaveLength(1));
    await type("rexa");
    await act(async () => answerRex({ patients: [], encounters: [older] }));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(names()).not.toContain("Rexford");
    expect(root.textContent).toContain("Searching older notes…");
  });

  it("moves with the arrow keys, opens with Enter, and goes back to the search field", async () => {
    const { key, root, input, t } = await openList();
    // Nothing highlighted and no query: Enter opens nothing.
    await key("Enter");
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(root.querySelector(".note-view")).toBeNull();
    await key("ArrowUp");
    expect(root.querySelector(".list-row.highlighted .row-name")!.textContent).toBe("Rex");
    expect(input.getAttribute("aria-activedescendant")).toBe(`option-${uuid(1)}`);
    await key("ArrowDown");
    await key("ArrowDown");
    await key("ArrowDown");
    expect(root.querySelector(".list-row.highlighted .row-name")!.textContent).toBe("Luna");
    await key("Enter");
    await waitFor(() => expect(root.querySelector(".note-view h1")!.textContent).toBe("Luna"));
    expect(root.querySelector<HTMLElement>(".notes-screen-list")!.hidden).toBe(true);
    await waitFor(async () => expect((await t.cursor())?.transcriptionId).toBe(uuid(4)));
    await click(buttonNamed(root, "Back to notes"));
    expect(root.querySelector(".note-view")).toBeNull();
    expect(document.activeElement).toBe(input);
  });

  it("Enter with nothing highlighted opens the first match of a query", async () => {
    const { key, type, root } = await openList();
    await type("lu");
    await key("Enter");
    await waitFor(() => expect(root.querySelector(".note-view h1")!.textContent).toBe("Luna"));
  });

  it("an unfinished credit row opens the web app; a working row does nothing", async () => {
    const opened = vi.spyOn(window, "open");
    const { root } = await openList();
    await click(root.querySelectorAll(".list-row")[1]!);
    await click(root.querySelectorAll(".list-row")[2]!);
    expect(opened.mock.calls.map(([url]) => String(url))).toEqual([expect.stringMatching(new RegExp(`/encounters/${uuid(3)}$`))]);
    expect(root.querySelector(".note-view")).toBeNull();
  });

  it("a patient opens a drill-down that Escape closes", async () => {
    const { type, key, root, names, data } = await openList({
      search: () => ({ patients: [{ id: ENCOUNTERS[0]!.patientId, name: "Rex", species: "Dog", ownerName: null }], encounters: [] }),
    });
    await type("rex");
    await waitFor(() => expect(root.querySelector(".patient-row")).not.toBeNull());
    await click(root.querySelector(".patient-row")!);
    await waitFor(() => expect(root.querySelector(".drill-name")!.textContent).toBe("Rex"));
    expect(data.sent.at(-1)).toEqual({ type: "listEncounters", patientId: ENCOUNTERS[0]!.patientId, pageSize: 20 });
    await waitFor(() => expect(names()).toEqual(["Rex"]));
    await key("Escape");
    expect(root.querySelector(".drill-head")).toBeNull();
    expect(names()).toHaveLength(5);
  });

  it("typing closes the drill-down", async () => {
    const { type, root, names } = await openList({
      search: () => ({ patients: [{ id: ENCOUNTERS[0]!.patientId, name: "Rex", species: "Dog", ownerName: null }], encounters: [] }),
    });
    await type("rex");
    await waitFor(() => expect(root.querySelector(".patient-row")).not.toBeNull());
    await click(root.querySelector(".patient-row")!);
    await waitFor(() => expect(names()).toEqual(["Rex"]));
    await type("l");
    expect(root.querySelector(".drill-head")).toBeNull();
    expect(names()).toEqual(["Rex", "Bella", "Milo (opens quorvel)", "Luna"]);
  });

  it("a failed refresh of an open drill-down keeps the rows it shows", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const patientId = ENCOUNTERS[1]!.patientId; // Bella's note is still being written
    let failing = false;
    const { type, root, names, data } = await openList({
      search: () => ({ patients: [{ id: patientId, name: "Bella", species: "Dog", ownerName: null }], encounters: [] }),
      listFault: (message) =>
        failing && message.patientId ? { error: "network", message: "Can't reach quorvel. Check your connection and try again." } : undefined,
    });
    await type("bella");
    await waitFor(() => expect(root.querySelector(".patient-row")).not.toBeNull());
    await click(root.querySelector(".patient-row")!);
    await waitFor(() => expect(names()).toEqual(["Bella"]));
    failing = true;
    const drillLoads = () => data.sent.filter((m) => m.type === "listEncounters" && m.patientId === patientId).length;
    await act(() => void vi.advanceTimersByTime(30_000));
    await waitFor(() => expect(drillLoads()).toBe(2));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(names()).toEqual(["Bella"]);
    expect(root.textContent).not.toContain("Can't reach quorvel");
    expect(buttons(root)).not.toContain("Try again");
  });

  it("with everything inserted and hidden, it is all caught up until 'Show inserted'", async () => {
    const ready = ENCOUNTERS.filter((item) => item.status === "completed");
    const { root, names } = await openList({ items: ready });
    await pageStorage().local.set({ insertedEncounters: ready.map((item) => item.id) });
    await waitFor(() => expect(root.querySelectorAll(".chip-inserted")).toHaveLength(2));
    await click(buttonNamed(root, "Hide inserted"));
    expect(buttonNamed(root, "Hide inserted").getAttribute("aria-pressed")).toBe("true");
    expect(root.textContent).toContain("All caught up — every note here has been inserted.");
    expect((await pageStorage().local.get("hideInserted")).hideInserted).toBe(true);
    await click(buttonNamed(root, "Show inserted"));
    expect(names()).toEqual(["Rex", "Luna"]);
  });

  it.each([
    ["Valley Vets", "No notes in Valley Vets yet.Switch to Personal"],
    [null, "No notes yet. Record an encounter in quorvel and it will show up here."],
  ])("an empty list for practice %j", async (practice, text) => {
    const { root, switched } = await openList({ items: [], practice });
    expect(root.querySelector(".list-area")!.textContent).toBe(text);
    if (practice) {
      await click(buttonNamed(root, "Switch to Personal"));
      expect(switched).toEqual([1]);
    }
  });

  it("no match says so with the query in quotes", async () => {
    const { type, root } = await openList();
    await type("q");
    expect(root.querySelector(".list-area")!.textContent).toBe("No matches for \u201Cq\u201D.");
  });

  it("refreshes every 30 s while a note is being written, and stops once none is", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const items = [encounter(1, { status: "analyzing" })];
    const { data, root } = await openList({ items });
    const fresh = () => data.sent.filter((m) => m.type === "listEncounters" && m.fresh === true).length;
    await act(() => void vi.advanceTimersByTime(30_000));
    await waitFor(() => expect(fresh()).toBe(1));
    // Not while the window is hidden.
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    await act(() => void vi.advanceTimersByTime(60_000));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(fresh()).toBe(1);
    visibility.mockRestore();
    items[0] = encounter(1, { status: "completed" });
    await act(() => void vi.advanceTimersByTime(30_000));
    await waitFor(() => expect(root.querySelector(".list-row.kind-ready")).not.toBeNull());
    await act(() => void vi.advanceTimersByTime(90_000));
    expect(fresh()).toBe(2);
  });

  it("'Load more' asks for the next page and appends it", async () => {
    const many = Array.from({ length: 25 }, (_, i) => encounter(i + 1));
    const { root, names, type } = await openList({ items: many });
    expect(names()).toHaveLength(20);
    // A query filters what is loaded: no "Load more" meanwhile.
    await type("patient 1");
    expect(buttons(root)).not.toContain("Load more");
    await type("");
    await click(buttonNamed(root, "Load more"));
    await waitFor(() => expect(names()).toHaveLength(25));
    expect(root.querySelector(".load-more")).toBeNull();
  });
});
