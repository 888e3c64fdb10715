// The notes list's rules as pure functions: status kinds and words, merging
// pages, the local filter, hiding inserted notes and what is shown in which order.
import { DAY_GROUPS, type DayGroup } from "../../util/time";
import type { EncounterItem, ListPage, Pagination } from "../../data/encounters";
import type { PatientHit } from "../../data/search";
import { factsOn, type ItemFacts } from "./item-facts";

export const PAGE_SIZE = 20;
export const SEARCH_DEBOUNCE_MS = 300;
export const MIN_QUERY_LENGTH = 2;
export const REFRESH_MS = 30_000;
export const PREFETCH_COUNT = 3;

export type StatusKind = "ready" | "credit" | "error" | "working";

export function statusKind(status: unknown): StatusKind {
  if (status === "completed") return "ready";
  if (status === "awaiting_credit") return "credit";
  if (status === "error") return "error";
  return "working";
}

const STATUS_WORDS: Record<string, string | null> = {
  queued: "Waiting",
  transcribing: "Transcribing",
  analyzing: "Writing note",
  error: "Failed",
  awaiting_credit: "Needs credit",
  completed: null,
};

/** The chip of an unfinished row; null when there is none. */
export function statusWord(status: unknown): string | null {
  const text = typeof status === "string" ? status : "";
  if (Object.prototype.hasOwnProperty.call(STATUS_WORDS, text)) return STATUS_WORDS[text]!;
  const words = text.replace(/_/g, " ").trim();
  return words === "" ? null : words[0]!.toUpperCase() + words.slice(1);
}

export function summaryLine(kind: Exclude<StatusKind, "ready">): string {
  if (kind === "credit") return "Add credit in quorvel to finish this note";
  if (kind === "error") return "quorvel couldn't finish this note. Open it to try again";
  return "quorvel is still writing this note";
}

export interface Loaded {
  items: EncounterItem[];
  pagination: Pagination | null;
}

/** A fresh first page, followed by the rows of later pages it does not hold. */
export function mergeFirstPage(loaded: Loaded, page: ListPage): Loaded {
  const fresh = new Set(page.items.map((item) => item.id));
  const later = loaded.items.slice(PAGE_SIZE).filter((item) => !fresh.has(item.id));
  const pagination =
    loaded.pagination && loaded.pagination.page > 1 ? { ...page.pagination, page: loaded.pagination.page } : page.pagination;
  return { items: [...page.items, ...later], pagination };
}

/** The next page's rows not loaded yet, with its pagination. */
export function appendPage(loaded: Loaded, page: ListPage): Loaded {
  const known = new Set(loaded.items.map((item) => item.id));
  return { items: [...loaded.items, ...page.items.filter((item) => !known.has(item.id))], pagination: page.pagination };
}

/** Rows whose patient name or summary holds the query (any letter case). */
export function localFilter(items: EncounterItem[], query: string, facts = factsOn(new Date())): EncounterItem[] {
  const q = query.trim().toLowerCase();
  if (q === "") return items;
  return items.filter((item) => {
    const { name, summary } = facts(item);
    return name.includes(q) || summary.includes(q);
  });
}

export function isInserted(item: EncounterItem, inserted: ReadonlySet<string>): boolean {
  return inserted.has(item.id) && statusKind(item.status) === "ready";
}

export type ListOption =
  | { key: string; type: "patient"; patient: PatientHit }
  | { key: string; type: "encounter"; item: EncounterItem; older: boolean; label: string };

export interface ShownList {
  patients: ListOption[];
  groups: { group: DayGroup; options: ListOption[] }[];
  older: ListOption[];
  /** Every option in the order the keyboard moves through them. */
  options: ListOption[];
  /** Something was left out because it was inserted. */
  hidden: boolean;
}

export interface ShowInput {
  items: EncounterItem[];
  query: string;
  drillDown: boolean;
  search: { patients: PatientHit[]; encounters: EncounterItem[] } | null;
  inserted: ReadonlySet<string>;
  hideInserted: boolean;
  now: Date;
}

type Facts = (item: EncounterItem) => ItemFacts;

const encounterOption = (item: EncounterItem, older: boolean, facts: Facts): ListOption => ({
  key: item.id,
  type: "encounter",
  item,
  older,
  label: facts(item).label,
});

/** Items under "Today", "Yesterday" and "Earlier" in that order, in list order, empty groups left out. */
function inDayGroups(items: EncounterItem[], facts: Facts): { group: DayGroup; options: ListOption[] }[] {
  const byGroup = new Map<DayGroup, ListOption[]>(DAY_GROUPS.map((group) => [group, []]));
  for (const item of items) byGroup.get(facts(item).group)!.push(encounterOption(item, false, facts));
  return DAY_GROUPS.map((group) => ({ group, options: byGroup.get(group)! })).filter((group) => group.options.length > 0);
}

export function shownList(input: ShowInput): ShownList {
  const facts = factsOn(input.now);
  let hidden = false;
  const keep = (item: EncounterItem) => {
    if (input.hideInserted && isInserted(item, input.inserted)) {
      hidden = true;
      return false;
    }
    return true;
  };
  const filtered = localFilter(input.items, input.query, facts);
  const patients: ListOption[] =
    input.drillDown || !input.search
      ? []
      : input.search.patients.map((patient) => ({ key: `p-${patient.id}`, type: "patient", patient }));
  const groups = inDayGroups(filtered.filter(keep), facts);
  let older: ListOption[] = [];
  if (!input.drillDown && input.query.trim().length >= MIN_QUERY_LENGTH && input.search) {
    const already = new Set(filtered.map((item) => item.id));
    older = input.search.encounters
      .filter((item) => !already.has(item.id))
      .filter(keep)
      .map((item) => encounterOption(item, true, facts));
  }
  const options = [...patients, ...groups.flatMap((group) => group.options), ...older];
  return { patients, groups, older, options, hidden };
}

/** The first three ready rows not sent for prefetching yet. */
export function toPrefetch(items: EncounterItem[], sent: ReadonlySet<string>): string[] {
  return items
    .filter((item) => statusKind(item.status) === "ready")
    .slice(0, PREFETCH_COUNT)
    .map((item) => item.id)
    .filter((id) => !sent.has(id));
}

/** The element id of an option, for the search field's active descendant. */
export const optionId = (key: string) => `option-${key}`;
