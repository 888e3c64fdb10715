// Runs inside Chromium and WebKitGTK (see scripts/bench.mjs): the notes list
// with 500 encounters, timed from a search keystroke to the filtered rows laid
// out, per kind of keystroke, and a cached note opened to its first laid-out rows.
import { options, render } from "preact";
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
  return {
    median: sorted[Math.floor(sorted.length / 2)]!,
    p95: sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))]!,
    count: sorted.length,
  };
}

// Effects that would run after the next paint run inside the timed keystroke
// instead, so each time holds all the work one keystroke causes.
let afterPaint: (() => void) | null = null;
(options as { requestAnimationFrame?: (flush: () => void) => void }).requestAnimationFrame = (flush) => {
  afterPaint = flush;
  // Outside a timed keystroke they run soon, as they would.
  setTimeout(() => {
    if (afterPaint !== flush) return;
    afterPaint = null;
    flush();
  }, 0);
};
const settle = async () => {
  // Preact renders on the next microtask; the effects may render once more.
  for (let i = 0; i < 3; i++) {
    await Promise.resolve();
    await Promise.resolve();
    const flush = afterPaint;
    afterPaint = null;
    flush?.();
  }
};

type Kind = "narrowing" | "typing" | "clearing";
/** Narrowing: the first letter into an empty box; typing: every next letter; clearing: back to empty. */
const kindOf = (before: string, after: string): Kind => (after === "" ? "clearing" : before === "" ? "narrowing" : "typing");

async function listBench() {
  const root = document.getElementById("root")!;
  render(
    <ServicesContext.Provider value={services}>
      {/* As in the panel: the list fills a screen whose height the window sets. */}
      <div class="screen">
        <div class="notes-screen">
          <NotesList active practiceName={null} onOpen={() => undefined} onSwitchToPersonal={() => undefined} />
        </div>
      </div>
    </ServicesContext.Provider>,
    root,
  );
  await until(() => root.querySelector(".list-row") !== null);
  const input = root.querySelector<HTMLInputElement>(".search-input")!;
  const words = ["rex 1", "bella", "luna 2", "milo 44", "daisy", "max 9"];
  const times: Record<Kind, number[]> = { narrowing: [], typing: [], clearing: [] };
  for (let round = 0; round < 8; round++) {
    for (const word of words) {
      // Letter by letter, then cleared at once, as a user types over a list.
      for (const query of [...Array.from(word, (_, i) => word.slice(0, i + 1)), ""]) {
        await tick();
        const kind = kindOf(input.value, query);
        const start = performance.now();
        input.value = query;
        input.dispatchEvent(new Event("input", { bubbles: true }));
        await settle();
        layout();
        times[kind].push(performance.now() - start);
      }
    }
  }
  render(null, root);
  return { narrowing: stats(times.narrowing), typing: stats(times.typing), clearing: stats(times.clearing) };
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

/** The answer goes to the page's global (Chromium) or to the WebKitGTK host's message handler. */
function report(result: unknown) {
  (window as unknown as { __benchResult: unknown }).__benchResult = result;
  const host = (window as unknown as { webkit?: { messageHandlers?: { bench?: { postMessage(text: string): void } } } }).webkit;
  host?.messageHandlers?.bench?.postMessage(JSON.stringify(result));
}

(async () => {
  const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)").matches;
  const list = await listBench();
  const open = await noteBench();
  report({ list, open, reducedMotion, engine: navigator.userAgent });
})().catch((error) => report({ error: String(error) }));
