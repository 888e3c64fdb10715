import { afterEach, describe, expect, it, vi } from "vitest";
import { createDispatcher, type HandlerTable } from "../../src/messages/dispatcher";
import { demoHandlers, wrapDemo } from "../../src/demo/handlers";
import { buildSampleData } from "../../src/demo/sample-data";
import { dayGroup } from "../../src/util/time";
import { startTestPanel, stopTestPanel } from "../support/panel";

afterEach(() => stopTestPanel());

const morning = new Date(2026, 2, 10, 9, 0); // local time
const demo = (real: HandlerTable = {}, now = morning) => createDispatcher({ ...real, ...demoHandlers(real, now) });

interface Item {
  id: string;
  status: string;
  patientId: string;
  patientName: string;
  encounterDate: string;
  createdAt: string;
  audioDurationSeconds: number | null;
  summary: string | null;
  hasSoapNote: boolean;
  finishedAt: string | null;
}
type List = { items: Item[]; pagination: unknown };
type Note = { note: Record<string, unknown>; sections: { id: string; title: string; plainText: string }[] };

const local = (iso: string) => {
  const d = new Date(iso);
  return `${d.getMonth() + 1}/${d.getDate()} ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
};
const minutesBetween = (a: string, b: string) => (new Date(b).getTime() - new Date(a).getTime()) / 60_000;

describe("demo sample data", () => {
  it("lays the six encounters out around 10:15 on the day the page starts, newest first", async () => {
    const list = (await demo()({ type: "listEncounters", page: 3, pageSize: 5 })) as List;
    expect(list.pagination).toEqual({ page: 1, pageSize: 20, totalCount: 6, totalPages: 1 });
    expect(list.items.map((i) => [i.patientName, i.status, local(i.encounterDate), i.audioDurationSeconds])).toEqual([
      ["Otis", "transcribing", "3/10 10:09", 563],
      ["Miso", "completed", "3/10 09:45", 284],
      ["Bodhi", "completed", "3/10 08:30", 232],
      ["Juniper", "completed", "3/8 10:15", 188],
      ["Miso", "completed", "1/7 10:15", 452],
      ["Miso", "completed", "11/4 10:15", 323],
    ]);
    const [otis, appetite, incision, ...older] = list.items;
    expect(otis).toMatchObject({ summary: null, hasSoapNote: false, finishedAt: null, failedStep: null });
    expect(local(appetite!.finishedAt!)).toBe("3/10 10:03");
    expect(incision!.finishedAt).toBeNull();
    expect(older.map((i) => minutesBetween(i.encounterDate, i.finishedAt!))).toEqual([10, 18, 14]);
    for (const item of list.items) expect(item.createdAt).toBe(item.encounterDate);
    expect(list.items.filter((i) => i.hasSoapNote).every((i) => typeof i.summary === "string")).toBe(true);
  });

  it.each([
    ["08:00", new Date(2026, 2, 10, 8, 0)],
    ["just before midnight", new Date(2026, 2, 10, 23, 59)],
  ])("a start at %s shows this morning's encounters under Today, the rest by their day", (_name, now) => {
    const groups = buildSampleData(now).encounters.map((item) => dayGroup(item.encounterDate, now));
    expect(groups).toEqual(["Today", "Today", "Today", "Earlier", "Earlier", "Earlier"]);
  });

  it("has two cats and three dogs, one cat without encounters, and unique short identifiers", () => {
    const data = buildSampleData(morning);
    expect(data.patients.map((p) => p.species).sort()).toEqual(["canine", "canine", "canine", "feline", "feline"]);
    const seen = new Set(data.encounters.map((e) => e.patientId));
    expect(data.patients.filter((p) => !seen.has(p.id)).map((p) => p.species)).toEqual(["feline"]);
    const ids = [
      data.practice.id,
      ...data.patients.map((p) => p.id),
      ...data.encounters.map((e) => e.id),
      ...[...data.notes.values()].map((n) => n.id),
    ];
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids.every((id) => /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/.test(id))).toBe(true);
  });

  it("the five ready notes open with Subjective, Objective, Assessment, Plan and Discharge; the unfinished one has none", async () => {
    const send = demo();
    const list = (await send({ type: "listEncounters" })) as List;
    for (const item of list.items.filter((i) => i.status === "completed")) {
      const answer = (await send({ type: "getNote", transcriptionId: item.id })) as Note;
      expect(answer.sections.map((s) => s.title)).toEqual(["Subjective", "Objective", "Assessment", "Plan", "Discharge"]);
      expect(answer.sections.every((s) => s.plainText.length > 40 && !s.plainText.includes("**"))).toBe(true);
      expect(answer.note).toMatchObject({
        transcriptionId: item.id,
        patientName: item.patientName,
        encounterAt: item.encounterDate,
      });
      expect(answer.note.id).not.toBe(item.id);
    }
    expect(await send({ type: "getNote", transcriptionId: list.items[0]!.id })).toEqual({
      error: "no-note",
      message: "This encounter has no note yet",
    });
    expect(await send({ type: "getNote", transcriptionId: "nope" })).toMatchObject({ error: "no-note" });
    expect(await send({ type: "prefetchNotes", transcriptionIds: list.items.map((i) => i.id) })).toEqual({
      cached: list.items.slice(1).map((i) => i.id),
    });
  });

  it("finds the first cat by name: the patient and her three encounters, as her drill-down lists them", async () => {
    const send = demo();
    const found = (await send({ type: "searchEncounters", q: "  MISO " })) as { patients: unknown[]; encounters: Item[] };
    expect(found.patients).toEqual([
      { id: "de300000-0000-4000-a000-000000000101", name: "Miso", species: "feline", ownerName: "Hannah Okafor" },
    ]);
    expect(found.encounters).toHaveLength(3);
    expect(found.encounters[0]).toMatchObject({ audioDurationSeconds: null, finishedAt: null, failedStep: null });
    expect(found.encounters.every((e) => e.patientName === "Miso" && (e as unknown as { snippet: string }).snippet === e.summary)).toBe(true);
    const drill = (await send({ type: "listEncounters", patientId: "de300000-0000-4000-a000-000000000101" })) as List;
    expect(drill.items.map((i) => i.id)).toEqual(found.encounters.map((e) => e.id));
    expect(drill.pagination).toEqual({ page: 1, pageSize: 20, totalCount: 3, totalPages: 1 });
  });

  it.each<[string, unknown, string[], number]>([
    ["one character", "m", [], 0],
    ["an owner's name", "okafor", ["Miso"], 0],
    ["the cat without encounters", "Pepper", ["Pepper"], 0],
    ["a word of a summary", "lipoma", [], 0],
    ["a word of a summary", "incision", [], 1],
    ["a query that is not text", 42, [], 0],
  ])("search by %s (%s)", async (_name, q, patients, encounters) => {
    const found = (await demo()({ type: "searchEncounters", q })) as { patients: { name: string }[]; encounters: unknown[] };
    expect(found.patients.map((p) => p.name)).toEqual(patients);
    expect(found.encounters).toHaveLength(encounters);
  });
});

describe("demo account", () => {
  it("starts signed in to the sample practice; sign-out runs the real one, and signing in needs no browser", async () => {
    const realSignOut = vi.fn(() => Promise.reject(new Error("no session")));
    const realOAuth = vi.fn();
    const send = demo({ signOut: realSignOut, signInWithOAuth: realOAuth });
    const signedIn = {
      signedIn: true,
      email: "alex.moreno@riverbend-vet.example",
      displayName: "Dr. Alex Moreno",
      avatarUrl: null,
      practice: "de300000-0000-4000-c000-000000000001",
      practices: [
        { id: "de300000-0000-4000-c000-000000000001", name: "Riverbend Veterinary Clinic", role: "owner", isDefault: true, activated: true, canSend: true },
      ],
    };
    const signedOut = { signedIn: false, email: null, displayName: null, avatarUrl: null, practice: null, practices: [] };
    expect(await send({ type: "getAuthState" })).toEqual(signedIn);
    expect(await send({ type: "selectPractice", practiceId: "personal" })).toEqual(signedIn);

    expect(await send({ type: "signOut" })).toEqual(signedOut);
    expect(realSignOut).toHaveBeenCalledTimes(1);
    expect(await send({ type: "getAuthState" })).toEqual(signedOut);
    expect(await send({ type: "revalidateAuth" })).toEqual(signedOut);

    expect(await send({ type: "signInWithOAuth", provider: "nonsense" })).toEqual(signedIn);
    expect(realOAuth).not.toHaveBeenCalled();
    expect(await send({ type: "revalidateAuth" })).toEqual(signedIn);
    await send({ type: "signOut" });
    expect(await send({ type: "signInWithPassword" })).toEqual(signedIn);
  });

  it("in a demo build the page answers from the sample practice and keeps the real note cursor", async () => {
    const { panel, bridge } = await startTestPanel(
      { app_info: { result: { version: "1.0.1", buildEnv: "demo", scheme: "quorvel" } } },
      { wrapDemo },
    );
    const send = panel.services.sendMessage;
    expect(await send({ type: "getAuthState" })).toMatchObject({ signedIn: true, displayName: "Dr. Alex Moreno" });
    expect(((await send({ type: "listEncounters" })) as List).items).toHaveLength(6);
    expect(await send({ type: "getNoteCursor" })).toEqual({ cursor: null });
    expect(bridge.commandNames()).not.toContain("http_fetch");
  });
});
