// Runs inside Chromium (see scripts/bench.mjs): the notes list with 500
// encounters, timed from a search keystroke to the filtered rows laid out, and
// a cached note opened to its first laid-out rows.
import { render } from "preact";
import { ServicesContext, type PanelServices } from "../src/app/services";
import { createAppState } from "../src/app/state";
import { createCursorQueue } from "../src/notes/cursor-queue";
import { cursorHandlers } from "../src/notes/cursor-handlers";
import { createDispatcher } from "../src/messages/dispatcher";
import { sections } from "../src/notes/sections";
import { createPageStorage } from "../src/storage/storage";
import { NotesList } from "../src/screens/list/NotesList";
import { NoteView } from "../src/screens/note/NoteView";
import { soapNote } from "./sections.bench";

const LIST_SIZE = 500;
const NAMES = ["Rex", "Bella", "Milo", "Luna", "Charlie", "Daisy", "Max", "Coco", "Oscar", "Ruby"];

const items = Array.from({ length: LIST_SIZE }, (_, i) => {
  const date = new Date(Date.now() - i * 3_600_000).toISOString();
  return {
    id: `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`,
    status: i % 17 === 0 ? "analyzing" : "completed",
    patientId: `p-${i % 120}`,
    patientName: `${NAMES[i % NAMES.length]} ${i}`,
    encounterDate: date,
    createdAt: date,
    summary: `Recheck ${i}: limping, vaccines and weight`,
  };
});
const note = soapNote(12_000);
const noteResponse = {
  note: { id: "note-1", transcriptionId: items[0]!.id, renderedMarkdown: note, dischargeMarkdown: null, patientName: "Rex", encounterAt: items[0]!.encounterDate },
  sections: sections(note, "Keep him quiet."),
  cached: true,
};

const storage = createPageStorage({ sessionSet: async () => null, sessionDelete: async () => null, prefsSave: async () => null });
const queue = createCursorQueue(() => storage.session);
const send = createDispatcher({
  ...cursorHandlers(queue),
  listEncounters: () => ({ items, pagination: { page: 1, pageSize: LIST_SIZE, totalCount: LIST_SIZE, totalPages: 1 } }),
  searchEncounters: () => ({ patients: [], encounters: [] }),
  prefetchNotes: () => ({ cached: [] }),
  getNote: () => noteResponse,
  getPagePatientName: () => ({ name: null }),
});
const services = {
  storage,
  state: createAppState(),
  config: { apiBase: "https://app.example", supabaseUrl: "", supabaseAnonKey: "" },
  sendMessage: (message: unknown) => send(message),
  platform: { copyText: async () => true },
} as unknown as PanelServices;

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const layout = () => document.body.offsetHeight;

async function until(check: () => boolean) {
  while (!check()) await new Promise((resolve) => setTimeout(resolve, 1));
}

function stats(times: number[]) {
  const sorted = [...times].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)]!, p95: sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))]! };
}

async function listBench() {
  const root = document.getElementById("root")!;
  render(
    <ServicesContext.Provider value={services}>
      <NotesList active practiceName={null} onOpen={() => undefined} onSwitchToPersonal={() => undefined} />
    </ServicesContext.Provider>,
    root,
  );
  await until(() => root.querySelectorAll(".list-row").length === LIST_SIZE);
  const input = root.querySelector<HTMLInputElement>(".search-input")!;
  const queries = ["r", "re", "rex", "rex 1", "", "b", "be", "bel", ""];
  const times: number[] = [];
  for (let round = 0; round < 6; round++) {
    for (const query of queries) {
      await tick();
      const start = performance.now();
      input.value = query;
      input.dispatchEvent(new Event("input", { bubbles: true }));
      // Preact renders on the next microtask; then the browser lays the rows out.
      await Promise.resolve();
      await Promise.resolve();
      layout();
      times.push(performance.now() - start);
    }
  }
  render(null, root);
  return stats(times);
}

async function noteBench() {
  const root = document.getElementById("root")!;
  const times: number[] = [];
  for (let round = 0; round < 20; round++) {
    const start = performance.now();
    render(
      <ServicesContext.Provider value={services}>
        <NoteView key={round} item={items[0]!} chord="Ctrl+Shift+E" onBack={() => undefined} onOpenSettings={() => undefined} />
      </ServicesContext.Provider>,
      root,
    );
    await until(() => root.querySelector(".section-row") !== null);
    layout();
    times.push(performance.now() - start);
    render(null, root);
    await tick();
  }
  return stats(times);
}

(async () => {
  const list = await listBench();
  const open = await noteBench();
  (window as unknown as { __benchResult: unknown }).__benchResult = { list, open };
})().catch((error) => {
  (window as unknown as { __benchResult: unknown }).__benchResult = { error: String(error) };
});
