/**
 * The data messages (GET only; the panel never changes anything on the server):
 *
 * - "listEncounters" {page?, pageSize?, patientId?, fresh?} → `{items, pagination:
 *   {page, pageSize, totalCount, totalPages}, stale?: true}`. The first page of the
 *   practice's list may come from memory with `stale: true`; ask again with
 *   `fresh: true` for the server's answer. pageSize defaults to 20, at most 100.
 * - "searchEncounters" {q} → `{patients: [{id, name, species, ownerName}],
 *   encounters: [...]}`; fewer than 2 characters answer empty lists at once.
 * - "getNote" {transcriptionId, fresh?} → `{note: {id, transcriptionId,
 *   renderedMarkdown, dischargeMarkdown, patientName, encounterAt}, sections,
 *   cached?: true}` or `{error: "no-note", message: "This encounter has no note yet"}`.
 * - "prefetchNotes" {transcriptionIds} → `{cached: [ids now in the note cache]}`;
 *   only the first 3 distinct identifiers are loaded.
 *
 * Argument errors are "bad-request" results; request failures "signed-out",
 * "network" or "api" (see messages/errors.ts).
 */
import type { AccountContext } from "../account/context";
import { apiGet, currentPractice } from "../account/session";
import type { Message } from "../messages/dispatcher";
import type { Handlers } from "../messages/map";
import { ApiError, isErrorResult } from "../messages/errors";
import type { ListPage } from "./encounters";
import { optionalUuid, pageSizeOf, positiveInteger, searchQuery, uuid, uuidList } from "./args";
import { LIST_CACHE_PREFIX, NOTE_CACHE_PREFIX } from "./caches";
import { loadNote, type NoNote, type NoteResponse } from "./note";
import { reduceSearch, type SearchResult } from "./search";

export const LIST_PATH = "/api/v1/transcriptions";
export const SEARCH_PATH = "/api/v1/search";
export const DEFAULT_PAGE_SIZE = 20;
export const NOTE_CACHE_MAX_AGE_MS = 600_000;
export const NOTE_CACHE_SIZE = 20;
export const PREFETCH_LIMIT = 3;
export const MIN_SEARCH_LENGTH = 2;

interface ListCacheEntry {
  pageSize: number;
  page: ListPage;
  at: number;
}

interface NoteCacheEntry {
  response: NoteResponse;
  at?: unknown;
}

/** A list answer the screens can show; anything else is the server's failure, not a page crash. */
function listPage(data: unknown): ListPage {
  const page = data as Partial<ListPage> | null;
  if (typeof page !== "object" || page === null || !Array.isArray(page.items)) {
    throw new ApiError(200, "Request failed (200)");
  }
  return page as ListPage;
}

export type DataMessageType = "listEncounters" | "searchEncounters" | "getNote" | "prefetchNotes";

export function dataHandlers(ctx: AccountContext): Handlers<DataMessageType> {
  const inFlight = new Map<string, Promise<ListPage>>();
  const session = () => ctx.storage.session;

  /** One list request per key at a time; a success lands in the cache unless a clear came between. */
  const refresh = (practice: string, path: string, pageSize: number): Promise<ListPage> => {
    const generation = ctx.caches.generation;
    const key = `${generation}|${practice}|${path}`;
    const running = inFlight.get(key);
    if (running) return running;
    const request = (async () => {
      try {
        const data = listPage(await apiGet(ctx, path));
        if (ctx.caches.generation === generation) {
          const entry: ListCacheEntry = { pageSize, page: data, at: ctx.now() };
          await session().set({ [LIST_CACHE_PREFIX + practice]: entry });
        }
        return data;
      } finally {
        inFlight.delete(key);
      }
    })();
    inFlight.set(key, request);
    return request;
  };

  const listEncounters = async (message: Message): Promise<ListPage> => {
    const page = positiveInteger(message.page, "page");
    const pageSize = pageSizeOf(message.pageSize);
    const patientId = optionalUuid(message.patientId, "patientId");
    const query = new URLSearchParams();
    if (page !== undefined) query.set("page", String(page));
    if (pageSize !== undefined) query.set("pageSize", String(pageSize));
    if (patientId !== undefined) query.set("patientId", patientId);
    const search = query.toString();
    const path = search === "" ? LIST_PATH : `${LIST_PATH}?${search}`;

    if ((page !== undefined && page !== 1) || patientId !== undefined) return listPage(await apiGet(ctx, path));

    const practice = await currentPractice(ctx);
    const size = pageSize ?? DEFAULT_PAGE_SIZE;
    if (message.fresh !== true) {
      const key = LIST_CACHE_PREFIX + practice;
      const entry = (await session().get(key))[key] as Partial<ListCacheEntry> | undefined;
      if (entry && entry.pageSize === size && Array.isArray(entry.page?.items)) {
        refresh(practice, path, size).catch(() => undefined);
        return { ...entry.page, stale: true };
      }
    }
    return refresh(practice, path, size);
  };

  const searchEncounters = async (message: Message): Promise<SearchResult> => {
    const q = searchQuery(message.q).trim();
    if (q.length < MIN_SEARCH_LENGTH) return { patients: [], encounters: [] };
    return reduceSearch(await apiGet(ctx, `${SEARCH_PATH}?${new URLSearchParams({ q })}`));
  };

  const freshCached = async (id: string): Promise<NoteResponse | null> => {
    const key = NOTE_CACHE_PREFIX + id;
    const entry = (await session().get(key))[key] as NoteCacheEntry | undefined;
    if (!entry || typeof entry.at !== "number" || ctx.now() - entry.at >= NOTE_CACHE_MAX_AGE_MS) return null;
    return entry.response;
  };

  /** Loads a note and stores it unless it failed or a clear came between; true when stored. */
  const loadAndStore = async (id: string): Promise<{ result: NoteResponse | NoNote; stored: boolean }> => {
    const generation = ctx.caches.generation;
    const result = await loadNote(ctx, id);
    if (isErrorResult(result) || ctx.caches.generation !== generation) return { result, stored: false };
    await session().set({ [NOTE_CACHE_PREFIX + id]: { response: result, at: ctx.now() } });
    await trimNoteCache();
    return { result, stored: true };
  };

  const trimNoteCache = async () => {
    const all = await session().get();
    const notes = Object.entries(all)
      .filter(([key]) => key.startsWith(NOTE_CACHE_PREFIX))
      .map(([key, value]) => {
        const at = (value as NoteCacheEntry | null)?.at;
        return { key, at: typeof at === "number" ? at : 0 };
      });
    if (notes.length <= NOTE_CACHE_SIZE) return;
    // Oldest first; equal times keep their insertion order, so the earlier one goes.
    notes.sort((a, b) => a.at - b.at);
    await session().remove(notes.slice(0, notes.length - NOTE_CACHE_SIZE).map((note) => note.key));
  };

  const getNote = async (message: Message) => {
    const id = uuid(message.transcriptionId, "transcriptionId");
    if (message.fresh !== true) {
      const cached = await freshCached(id);
      if (cached) return { ...cached, cached: true as const };
    }
    return (await loadAndStore(id)).result;
  };

  const prefetchNotes = async (message: Message) => {
    const ids = [...new Set(uuidList(message.transcriptionIds))].slice(0, PREFETCH_LIMIT);
    const counted = await Promise.all(
      ids.map(async (id) => {
        if (await freshCached(id)) return true;
        try {
          return (await loadAndStore(id)).stored;
        } catch {
          return false;
        }
      }),
    );
    return { cached: ids.filter((_, index) => counted[index]) };
  };

  return { listEncounters, searchEncounters, getNote, prefetchNotes };
}
