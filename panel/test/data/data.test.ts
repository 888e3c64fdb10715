import { describe, expect, it } from "vitest";
import { accountHandlers } from "../../src/account/handlers";
import { dataHandlers } from "../../src/data/handlers";
import { dischargeOf } from "../../src/data/note";
import { createDispatcher } from "../../src/messages/dispatcher";
import type { HttpResponse } from "../../src/bridge/types";
import { json, ok, serviceRoute, signedInAccount, type TestAccount } from "../support/service-route";

const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const P1 = "aaaaaaaa-0000-4000-8000-000000000001";
const P2 = "aaaaaaaa-0000-4000-8000-000000000002";
const MINUTE = 60_000;

const send = (account: TestAccount) => createDispatcher({ ...accountHandlers(account.ctx), ...dataHandlers(account.ctx) });
const listPage = (label: string) => ({
  items: [{ id: id(1), status: "completed", patientName: label }],
  pagination: { page: 1, pageSize: 20, totalCount: 1, totalPages: 1 },
});
const flush = async () => {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

/** A response that waits until the test releases it. */
function held() {
  let release!: (response: HttpResponse) => void;
  const answer = new Promise<HttpResponse>((resolve) => (release = resolve));
  return { answer: () => answer, release };
}

/** The note API of one encounter: its note list, the encounter, and the active note. */
function noteRoute(route = serviceRoute(), n: number, note: Record<string, unknown> = {}, items?: unknown[]) {
  const base = `/api/v1/transcriptions/${id(n)}`;
  return route
    .on(`GET ${base}/soap-notes`, ok({ items: items ?? [{ id: "n-old", isActive: false }, { id: `note-${n}`, isActive: true }] }))
    .on(`GET ${base}`, ok({ id: id(n), encounterDate: "2026-12-14T08:30:00Z" }))
    .on(
      `GET ${base}/soap-notes/note-${n}`,
      ok({
        id: `note-${n}`,
        transcriptionId: id(n),
        renderedMarkdown: "## Subjective\nEating well.\n\n## Plan\nRecheck in 2 weeks.",
        encounterDetails: { patientName: "Biscuit" },
        ...note,
      }),
    );
}

describe("argument rules", () => {
  it.each([
    [{ type: "listEncounters", page: 0 }, "page must be a positive integer"],
    [{ type: "listEncounters", page: 1.5 }, "page must be a positive integer"],
    [{ type: "listEncounters", pageSize: "20" }, "pageSize must be a positive integer"],
    [{ type: "listEncounters", patientId: "" }, "patientId is required"],
    [{ type: "listEncounters", patientId: "../me" }, "patientId must be a UUID"],
    [{ type: "getNote" }, "transcriptionId is required"],
    [{ type: "getNote", transcriptionId: `${id(1)}/soap-notes` }, "transcriptionId must be a UUID"],
    [{ type: "prefetchNotes", transcriptionIds: id(1) }, "transcriptionIds must be an array"],
    [{ type: "prefetchNotes", transcriptionIds: [id(1), "x"] }, "transcriptionIds[] must be a UUID"],
    [{ type: "searchEncounters", q: 5 }, "q must be a string under 200 characters"],
    [{ type: "searchEncounters", q: "a".repeat(201) }, "q must be a string under 200 characters"],
  ])("%j is refused without a request", async (message, text) => {
    const account = signedInAccount();
    expect(await send(account)(message)).toEqual({ error: "bad-request", message: text });
    expect(account.route.requests).toEqual([]);
  });
});

describe("listEncounters", () => {
  it.each([
    [{ pageSize: 500, fresh: true }, "/api/v1/transcriptions?pageSize=100"],
    [{ page: 1, pageSize: 30, fresh: true }, "/api/v1/transcriptions?page=1&pageSize=30"],
    [{ page: 2, pageSize: 20, patientId: id(7).toUpperCase() }, `/api/v1/transcriptions?page=2&pageSize=20&patientId=${id(7).toUpperCase()}`],
    [{ fresh: true }, "/api/v1/transcriptions"],
  ])("%j asks for %s", async (args, path) => {
    const route = serviceRoute().on("GET /api/v1/transcriptions", ok(listPage("a")));
    const account = signedInAccount(3600, {}, route);
    await send(account)({ type: "listEncounters", ...args });
    expect(route.apiPaths()).toEqual([path]);
  });

  it.each([
    ["page 2", { page: 2, pageSize: 20 }],
    ["one patient's list", { pageSize: 20, patientId: id(9) }],
  ])("%s is never cached", async (_name, args) => {
    const route = serviceRoute().on("GET /api/v1/transcriptions", ok(listPage("a")));
    const account = signedInAccount(3600, {}, route);
    expect(await send(account)({ type: "listEncounters", ...args })).toEqual(listPage("a"));
    expect(await account.ctx.storage.session.get()).toEqual({});
  });

  it("serves the cached first page at once, then refreshes it in the background", async () => {
    let label = "first";
    const route = serviceRoute().on("GET /api/v1/transcriptions", () => ok(listPage(label)));
    const account = signedInAccount(3600, { practiceSelection: P1 }, route);
    const sendIt = send(account);
    expect(await sendIt({ type: "listEncounters", page: 1, pageSize: 20 })).toEqual(listPage("first"));
    label = "second";
    expect(await sendIt({ type: "listEncounters", page: 1, pageSize: 20 })).toEqual({ ...listPage("first"), stale: true });
    await flush();
    const cached = (await account.ctx.storage.session.get(`encounters:${P1}`))[`encounters:${P1}`];
    expect(cached).toMatchObject({ pageSize: 20, page: listPage("second") });
    expect(route.apiPaths()).toHaveLength(2);
    expect(await sendIt({ type: "listEncounters", page: 1, pageSize: 20, fresh: true })).toEqual(listPage("second"));
  });

  it("a first page cached with page size 20 is not used for 30", async () => {
    const route = serviceRoute().on("GET /api/v1/transcriptions", ok(listPage("a")));
    const account = signedInAccount(3600, {}, route);
    await send(account)({ type: "listEncounters" });
    expect(await send(account)({ type: "listEncounters", pageSize: 30 })).not.toHaveProperty("stale");
    expect(route.apiPaths()).toEqual(["/api/v1/transcriptions", "/api/v1/transcriptions?pageSize=30"]);
  });

  it("joins identical refreshes into one request", async () => {
    const gate = held();
    const route = serviceRoute().on("GET /api/v1/transcriptions", gate.answer);
    const account = signedInAccount(3600, {}, route);
    const sendIt = send(account);
    const first = sendIt({ type: "listEncounters", fresh: true });
    const second = sendIt({ type: "listEncounters", fresh: true });
    await flush();
    gate.release(ok(listPage("joined")));
    expect(await first).toEqual(listPage("joined"));
    expect(await second).toEqual(listPage("joined"));
    expect(route.apiPaths()).toHaveLength(1);
  });

  it("an answer that arrives after a practice switch is returned but not cached", async () => {
    const gate = held();
    const route = serviceRoute()
      .on("GET /api/v1/transcriptions", gate.answer)
      .on("GET /api/v1/practices/me", ok([{ id: P1, name: "One", role: "owner", isDefault: false }, { id: P2, name: "Two", role: "admin", isDefault: false }]));
    const account = signedInAccount(3600, { practiceSelection: P1 }, route);
    const sendIt = send(account);
    const late = sendIt({ type: "listEncounters", fresh: true });
    await flush();
    expect(await sendIt({ type: "selectPractice", practiceId: P2 })).toMatchObject({ practice: P2 });
    gate.release(ok(listPage("from practice one")));
    expect(await late).toEqual(listPage("from practice one"));
    const session = await account.ctx.storage.session.get();
    expect(Object.keys(session).filter((key) => key.startsWith("encounters:"))).toEqual([]);
  });

  it("a failing background refresh leaves the cache as it was", async () => {
    const route = serviceRoute().on("GET /api/v1/transcriptions", ok(listPage("kept")));
    const account = signedInAccount(3600, {}, route);
    await send(account)({ type: "listEncounters" });
    route.on("GET /api/v1/transcriptions", "network");
    expect(await send(account)({ type: "listEncounters" })).toEqual({ ...listPage("kept"), stale: true });
    await flush();
    expect(await send(account)({ type: "listEncounters" })).toEqual({ ...listPage("kept"), stale: true });
  });
});

describe("searchEncounters", () => {
  it("a search under two characters answers empty lists without a request", async () => {
    const account = signedInAccount();
    expect(await send(account)({ type: "searchEncounters", q: "  b  " })).toEqual({ patients: [], encounters: [] });
    expect(account.route.requests).toEqual([]);
  });

  it("sends the trimmed query form-encoded and reduces the answer", async () => {
    const route = serviceRoute().on(
      "GET /api/v1/search",
      ok({
        patients: [{ id: id(5), name: "Biscuit", species: "Dog", ownerName: "J. Smith", microchip: "985" }],
        encounters: [
          { id: id(1), status: "queued", patientId: id(5), patientName: "Biscuit", encounterDate: "2026-12-01T10:00:00Z", summary: null, snippet: "…cough…", extra: 1 },
          { id: id(2), status: "error", summary: "Ear check", createdAt: "2026-11-01T09:00:00Z", encounterDate: "2026-11-01T08:00:00Z" },
        ],
      }),
    );
    const account = signedInAccount(3600, {}, route);
    const result = await send(account)({ type: "searchEncounters", q: " biscuit & co " });
    expect(route.apiPaths()).toEqual(["/api/v1/search?q=biscuit+%26+co"]);
    expect(result).toEqual({
      patients: [{ id: id(5), name: "Biscuit", species: "Dog", ownerName: "J. Smith" }],
      encounters: [
        { id: id(1), status: "queued", patientId: id(5), patientName: "Biscuit", createdAt: "2026-12-01T10:00:00Z",
          encounterDate: "2026-12-01T10:00:00Z", audioDurationSeconds: null, hasSoapNote: false, summary: null,
          failedStep: null, finishedAt: null, snippet: "…cough…" },
        { id: id(2), status: "error", patientId: null, patientName: null, createdAt: "2026-11-01T09:00:00Z",
          encounterDate: "2026-11-01T08:00:00Z", audioDurationSeconds: null, hasSoapNote: true, summary: "Ear check",
          failedStep: null, finishedAt: null, snippet: null },
      ],
    });
  });
});

describe("notes", () => {
  it("loads the active note with its sections, patient and encounter time", async () => {
    const account = signedInAccount(3600, {}, noteRoute(serviceRoute(), 1, { dischargeMarkdown: "Keep her quiet." }));
    const result = await send(account)({ type: "getNote", transcriptionId: id(1) });
    expect(result).toMatchObject({
      note: {
        id: "note-1",
        transcriptionId: id(1),
        dischargeMarkdown: "Keep her quiet.",
        patientName: "Biscuit",
        encounterAt: "2026-12-14T08:30:00Z",
      },
    });
    expect((result as { sections: { title: string }[] }).sections.map((s) => s.title)).toEqual(["Subjective", "Plan", "Discharge"]);
  });

  it("an encounter whose only note is inactive has no note yet", async () => {
    const account = signedInAccount(3600, {}, noteRoute(serviceRoute(), 1, {}, [{ id: "n", isActive: false }]));
    expect(await send(account)({ type: "getNote", transcriptionId: id(1) })).toEqual({
      error: "no-note",
      message: "This encounter has no note yet",
    });
    expect(await account.ctx.storage.session.get()).toEqual({});
  });

  it.each([
    ["its own field, even empty", { dischargeMarkdown: "", contentBlocks: [{ type: "discharge_notes", content: "Block" }] }, ""],
    ["the first discharge block", { contentBlocks: [{ type: "plan", content: "P" }, { type: "discharge_notes", content: "Block" }], structuredSoapJson: { dischargeNotes: "S" } }, "Block"],
    ["the structured notes", { contentBlocks: [], structuredSoapJson: { dischargeNotes: "S" } }, "S"],
    ["nothing", {}, null],
  ])("the discharge text is %s", (_name, note, expected) => {
    expect(dischargeOf(note)).toBe(expected);
  });

  it("an empty discharge field gives no Discharge section even with a discharge block", async () => {
    const note = { dischargeMarkdown: "", contentBlocks: [{ type: "discharge_notes", content: "Rest." }] };
    const account = signedInAccount(3600, {}, noteRoute(serviceRoute(), 1, note));
    const result = (await send(account)({ type: "getNote", transcriptionId: id(1) })) as { sections: { title: string }[] };
    expect(result.sections.map((s) => s.title)).toEqual(["Subjective", "Plan"]);
  });

  it.each([
    ["9 minutes", 9 * MINUTE, true],
    ["10 minutes", 10 * MINUTE, false],
  ])("a note fetched %s ago is served from the cache: %s", async (_name, age, cached) => {
    const route = noteRoute(serviceRoute(), 1);
    const account = signedInAccount(3600, {}, route);
    account.setNow(1_000_000);
    await send(account)({ type: "getNote", transcriptionId: id(1) });
    account.setNow(1_000_000 + age);
    const again = await send(account)({ type: "getNote", transcriptionId: id(1) });
    expect((again as { cached?: boolean }).cached === true).toBe(cached);
    expect(route.apiPaths()).toHaveLength(cached ? 3 : 6);
  });

  it("fresh skips the cache; twenty-one notes in a row leave the twenty most recent", async () => {
    const route = serviceRoute();
    for (let n = 1; n <= 21; n++) noteRoute(route, n);
    const account = signedInAccount(3600, {}, route);
    for (let n = 1; n <= 21; n++) {
      account.setNow(1_000_000 + n);
      await send(account)({ type: "getNote", transcriptionId: id(n) });
    }
    const keys = Object.keys(await account.ctx.storage.session.get()).sort();
    expect(keys).toEqual(Array.from({ length: 20 }, (_, i) => `notes:${id(i + 2)}`).sort());
    const before = route.apiPaths().length;
    expect(await send(account)({ type: "getNote", transcriptionId: id(21), fresh: true })).not.toHaveProperty("cached");
    expect(route.apiPaths().length).toBe(before + 3);
  });

  it("prefetch loads the first three distinct notes and counts only what was stored", async () => {
    const route = serviceRoute();
    noteRoute(route, 1);
    noteRoute(route, 2, {}, [{ id: "x", isActive: false }]);
    noteRoute(route, 4);
    route.on(`GET /api/v1/transcriptions/${id(3)}/soap-notes`, json(500, { ok: false, error: { message: "boom" } }));
    const account = signedInAccount(3600, {}, route);
    const ids = [id(1), id(1), id(2), id(3), id(4)];
    expect(await send(account)({ type: "prefetchNotes", transcriptionIds: ids })).toEqual({ cached: [id(1)] });
    expect(route.apiPaths().some((p) => p.includes(id(4)))).toBe(false);
    // Now served from the cache, without a request.
    const before = route.apiPaths().length;
    expect(await send(account)({ type: "prefetchNotes", transcriptionIds: [id(1)] })).toEqual({ cached: [id(1)] });
    expect(route.apiPaths().length).toBe(before);
  });

  it("a note answered after a cache clear is returned but not stored", async () => {
    const gate = held();
    const route = noteRoute(serviceRoute(), 1).on(`GET /api/v1/transcriptions/${id(1)}/soap-notes/note-1`, gate.answer);
    const account = signedInAccount(3600, {}, route);
    const late = send(account)({ type: "getNote", transcriptionId: id(1) });
    await flush();
    await account.ctx.caches.clear();
    gate.release(ok({ id: "note-1", renderedMarkdown: "## Plan\nRest." }));
    expect(await late).toMatchObject({ note: { id: "note-1" } });
    expect(await account.ctx.storage.session.get()).toEqual({});
  });
});
