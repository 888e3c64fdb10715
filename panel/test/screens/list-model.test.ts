import { afterEach, describe, expect, it } from "vitest";
import {
  appendPage,
  localFilter,
  mergeFirstPage,
  shownList,
  statusKind,
  statusWord,
  summaryLine,
  toPrefetch,
  type Loaded,
} from "../../src/screens/list/list-model";
import { dayGroup, fullTime, timeLabel } from "../../src/util/time";
import { encounter, uuid } from "../support/notes-data";

describe("statuses", () => {
  it.each([
    ["completed", "ready", null, null],
    ["awaiting_credit", "credit", "Needs credit", "Add credit in quorvel to finish this note"],
    ["error", "error", "Failed", "quorvel couldn't finish this note. Open it to try again"],
    ["queued", "working", "Waiting", "quorvel is still writing this note"],
    ["transcribing", "working", "Transcribing", "quorvel is still writing this note"],
    ["analyzing", "working", "Writing note", "quorvel is still writing this note"],
    ["needs_review", "working", "Needs review", "quorvel is still writing this note"],
    ["  _", "working", null, "quorvel is still writing this note"],
    [undefined, "working", null, "quorvel is still writing this note"],
  ])("%j: kind %s, chip %j, line %j", (status, kind, word, line) => {
    expect(statusKind(status)).toBe(kind);
    expect(statusWord(status)).toBe(word);
    if (kind !== "ready") expect(summaryLine(kind as "working")).toBe(line);
  });
});

describe("days and times", () => {
  const savedTz = process.env.TZ;
  afterEach(() => {
    process.env.TZ = savedTz;
  });

  // Local times, so the cases read the same in every zone; run in three zones.
  it.each(["UTC", "America/New_York", "Pacific/Auckland"])("groups across midnight in %s", (zone) => {
    process.env.TZ = zone;
    const now = new Date(2026, 11, 14, 0, 45);
    const cases: [Date, string, boolean][] = [
      [new Date(2026, 11, 14, 0, 30), "Today", true],
      [new Date(2026, 11, 13, 23, 30), "Yesterday", true],
      [new Date(2026, 11, 12, 23, 59), "Earlier", false],
      [new Date(2026, 11, 15, 8, 0), "Today", false],
    ];
    for (const [date, group, clockOnly] of cases) {
      expect([date.toISOString(), dayGroup(date.toISOString(), now)]).toEqual([date.toISOString(), group]);
      const label = timeLabel(date.toISOString(), now);
      expect(label === date.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" })).toBe(clockOnly);
    }
  });

  it("shows the year only for another year, and nothing for an unreadable date", () => {
    const now = new Date(2026, 5, 10, 12, 0);
    expect(timeLabel(new Date(2025, 11, 30, 9, 0).toISOString(), now)).toContain("2025");
    expect(timeLabel(new Date(2026, 0, 30, 9, 0).toISOString(), now)).not.toContain("2026");
    expect(timeLabel("not a date", now)).toBe("");
    expect(dayGroup("not a date", now)).toBe("Earlier");
    expect(fullTime(new Date(2026, 5, 10, 9, 5).toISOString(), now)).toMatch(/^Today, /);
    expect(fullTime(new Date(2026, 5, 9, 9, 5).toISOString(), now)).toMatch(/^Yesterday, /);
  });
});

describe("pages", () => {
  const items = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => encounter(from + i));
  const page = (list: ReturnType<typeof items>, pageNumber: number) => ({
    items: list,
    pagination: { page: pageNumber, pageSize: 20, totalCount: 60, totalPages: 3 },
  });

  it("a fresh first page keeps the rows of page 2 and the page number", () => {
    let loaded: Loaded = { items: [], pagination: null };
    loaded = mergeFirstPage(loaded, page(items(1, 20), 1));
    loaded = appendPage(loaded, page(items(21, 40), 2));
    // One new note on top pushes row 20 to page 2, which already holds it.
    loaded = mergeFirstPage(loaded, page([encounter(99), ...items(1, 19)], 1));
    expect(loaded.items.map((item) => item.id)).toEqual([uuid(99), ...items(1, 19).map((i) => i.id), ...items(21, 40).map((i) => i.id)]);
    expect(loaded.pagination?.page).toBe(2);
  });

  it("load more appends only rows not loaded yet", () => {
    const loaded = appendPage({ items: items(1, 3), pagination: null }, page(items(3, 5), 2));
    expect(loaded.items.map((item) => item.patientName)).toEqual(["Patient 1", "Patient 2", "Patient 3", "Patient 4", "Patient 5"]);
  });

  it("prefetches the first three ready rows once", () => {
    const list = [encounter(1, { status: "queued" }), encounter(2), encounter(3), encounter(4), encounter(5)];
    expect(toPrefetch(list, new Set())).toEqual([uuid(2), uuid(3), uuid(4)]);
    expect(toPrefetch(list, new Set([uuid(2), uuid(3)]))).toEqual([uuid(4)]);
  });
});

describe("what the list shows", () => {
  const now = new Date();
  const today = (n: number, fields = {}) => encounter(n, { encounterDate: now.toISOString(), ...fields });
  const rows = [
    today(1, { patientName: "Rex", summary: "Limping" }),
    today(2, { patientName: "Bella", summary: "Rex's sister, vaccines" }),
    today(3, { patientName: "Milo", status: "queued", summary: null }),
  ];

  it.each([
    ["", [uuid(1), uuid(2), uuid(3)]],
    ["r", [uuid(1), uuid(2)]],
    ["REX", [uuid(1), uuid(2)]],
    ["  milo ", [uuid(3)]],
    ["zzz", []],
  ])("the local filter %j", (query, ids) => {
    expect(localFilter(rows, query).map((item) => item.id)).toEqual(ids);
  });

  it("older matches come after the local ones, without repeating them, and obey hiding", () => {
    const shown = shownList({
      items: rows,
      query: "rex",
      drillDown: false,
      search: {
        patients: [{ id: "p1", name: "Rex", species: "Dog", ownerName: "Ann" }],
        encounters: [rows[0]!, encounter(7, { patientName: "Rex", encounterDate: "2020-01-01T10:00:00Z" }), encounter(8)],
      },
      inserted: new Set([uuid(8)]),
      hideInserted: true,
      now,
    });
    expect(shown.options.map((option) => option.key)).toEqual(["p-p1", uuid(1), uuid(2), uuid(7)]);
    expect(shown.hidden).toBe(true);
  });

  it("a one-letter query shows no older matches; a drill-down shows no patients", () => {
    const search = { patients: [{ id: "p1", name: "Rex", species: null, ownerName: null }], encounters: [encounter(7)] };
    const base = { items: rows, inserted: new Set<string>(), hideInserted: false, now, search };
    expect(shownList({ ...base, query: "r", drillDown: false }).older).toEqual([]);
    expect(shownList({ ...base, query: "re", drillDown: true }).options.map((o) => o.key)).toEqual([uuid(1), uuid(2)]);
  });

  it("hiding inserted notes leaves unfinished ones in", () => {
    const shown = shownList({
      items: rows,
      query: "",
      drillDown: false,
      search: null,
      inserted: new Set([uuid(1), uuid(2), uuid(3)]),
      hideInserted: true,
      now,
    });
    expect(shown.options.map((option) => option.key)).toEqual([uuid(3)]);
  });
});
