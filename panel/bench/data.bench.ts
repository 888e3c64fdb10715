// Times the notes data served from memory: "getNote" from the note cache, and the
// notes list's first paint from the cached first page against the fresh answer
// that follows it over a network with 80 ms round trips. Run through `npm run bench`.
import { accountHandlers } from "../src/account/handlers";
import { dataHandlers } from "../src/data/handlers";
import { createDispatcher } from "../src/messages/dispatcher";
import { ok, serviceRoute, signedInAccount } from "../test/support/service-route";

const ROUND_TRIP_MS = 80;
const NOTE_ID = "00000000-0000-4000-8000-000000000001";

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]!;
}

function report(name: string, times: number[]): void {
  const sorted = [...times].sort((a, b) => a - b);
  console.log(
    `${name}: median ${percentile(sorted, 0.5).toFixed(3)} ms, p95 ${percentile(sorted, 0.95).toFixed(3)} ms (${times.length} runs)`,
  );
}

const slow = <T>(value: T) => new Promise<T>((resolve) => setTimeout(() => resolve(value), ROUND_TRIP_MS));

const items = Array.from({ length: 20 }, (_, i) => ({
  id: `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`,
  status: "completed",
  patientName: `Patient ${i}`,
  encounterDate: "2026-12-14T08:00:00Z",
  summary: "Wellness exam, vaccines updated",
}));
const body = "## Subjective\nEating well.\n\n## Objective\nT 38.6 °C.\n\n## Assessment\nHealthy.\n\n## Plan\nRecheck in a year.\n".repeat(40);

const route = serviceRoute()
  .on("GET /api/v1/transcriptions", () => slow(ok({ items, pagination: { page: 1, pageSize: 20, totalCount: 20, totalPages: 1 } })))
  .on(`GET /api/v1/transcriptions/${NOTE_ID}/soap-notes`, () => slow(ok({ items: [{ id: "n1", isActive: true }] })))
  .on(`GET /api/v1/transcriptions/${NOTE_ID}`, () => slow(ok({ id: NOTE_ID, encounterDate: "2026-12-14T08:00:00Z" })))
  .on(`GET /api/v1/transcriptions/${NOTE_ID}/soap-notes/n1`, () =>
    slow(ok({ id: "n1", transcriptionId: NOTE_ID, renderedMarkdown: body, dischargeMarkdown: "Rest for a week." })),
  );
const account = signedInAccount(3600, {}, route);
const send = createDispatcher({ ...accountHandlers(account.ctx), ...dataHandlers(account.ctx) });

// getNote: one load over the network, then answers from the cache.
await send({ type: "getNote", transcriptionId: NOTE_ID });
const cached: number[] = [];
for (let i = 0; i < 2000; i++) {
  const start = performance.now();
  const note = (await send({ type: "getNote", transcriptionId: NOTE_ID })) as { cached?: boolean };
  cached.push(performance.now() - start);
  if (note.cached !== true) throw new Error("getNote did not answer from the cache");
}
report("getNote from the cache", cached);

// The list: the stale first page paints at once, the fresh one follows.
await send({ type: "listEncounters", page: 1, pageSize: 20, fresh: true });
const stale: number[] = [];
const fresh: number[] = [];
for (let i = 0; i < 40; i++) {
  const start = performance.now();
  const first = (await send({ type: "listEncounters", page: 1, pageSize: 20 })) as { stale?: boolean };
  stale.push(performance.now() - start);
  if (first.stale !== true) throw new Error("listEncounters did not answer from the cache");
  await send({ type: "listEncounters", page: 1, pageSize: 20, fresh: true });
  fresh.push(performance.now() - start);
}
report("list first paint from the cached page", stale);
report(`list fresh page after it (${ROUND_TRIP_MS} ms round trips)`, fresh);
