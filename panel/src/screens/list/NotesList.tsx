// The notes list: a search field over the practice's encounters grouped by day,
// with server search, a patient drill-down, "Hide inserted", "Load more", a
// refresh while notes are still being written and prefetching of likely notes.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { useServices } from "../../app/services";
import { isErrorResult } from "../../messages/errors";
import { errorText, FALLBACK_ERROR_TEXT } from "../../messages/messenger";
import { HIDE_INSERTED_KEY, INSERTED_ENCOUNTERS_KEY } from "../../storage/keys";
import { RetryBox, SkeletonRows } from "../common/Loading";
import type { EncounterItem } from "../note/note-model";
import { EncounterRow, PatientRow } from "./ListRows";
import {
  appendPage,
  dayRows,
  MIN_QUERY_LENGTH,
  mergeFirstPage,
  optionId,
  PAGE_SIZE,
  REFRESH_MS,
  SEARCH_DEBOUNCE_MS,
  shownList,
  statusKind,
  toPrefetch,
  type ListOption,
  type ListPage,
  type ShownList,
  type Loaded,
  type PatientHit,
} from "./list-model";

export interface NotesListProps {
  /** Whether the list is the screen shown (not hidden behind a note). */
  active: boolean;
  /** The chosen practice's name; null for the user's own notes. */
  practiceName: string | null;
  onOpen: (item: EncounterItem) => void;
  onSwitchToPersonal: () => void;
  track?: <T>(request: Promise<T>) => Promise<T>;
}

type Search = { q: string; status: "loading" | "done" | "error"; patients: PatientHit[]; encounters: EncounterItem[] };
type DrillDown = { patient: PatientHit; status: "loading" | "ready" | "error"; items: EncounterItem[] | null; message: string };

const LIST_ID = "notes-listbox";
const NO_ITEMS: EncounterItem[] = [];
const textOf = (value: unknown) => (typeof value === "string" ? value.trim() : "");

export function NotesList({ active, practiceName, onOpen, onSwitchToPersonal, track = (r) => r }: NotesListProps) {
  const { sendMessage, storage, config } = useServices();
  const [loaded, setLoaded] = useState<Loaded>({ items: [], pagination: null });
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [loadingMore, setLoadingMore] = useState(false);
  const [moreError, setMoreError] = useState<string | null>(null);
  const [query, setQuery] = useState("");
  const [search, setSearch] = useState<Search | null>(null);
  const [drill, setDrill] = useState<DrillDown | null>(null);
  const [highlight, setHighlight] = useState<string | null>(null);
  const [inserted, setInserted] = useState<ReadonlySet<string>>(new Set());
  const [hideInserted, setHideInserted] = useState(false);
  const [animate, setAnimate] = useState(false);
  // The list's fade restarts when a query or "Hide inserted" change alters which rows show.
  const fade = useRef({ count: 0, pending: false, shown: null as ShownList | null });
  const prefetched = useRef(new Set<string>());
  const latestQuery = useRef("");
  const drillPatient = useRef<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const listBox = useRef<HTMLDivElement>(null);

  const merge = (page: ListPage) => {
    setAnimate(false);
    setLoaded((current) => mergeFirstPage(current, page));
  };

  const firstLoad = async () => {
    setLoading(true);
    setLoadError(null);
    const answer = await track(sendMessage({ type: "listEncounters", page: 1, pageSize: PAGE_SIZE }));
    setLoading(false);
    if (isErrorResult(answer)) {
      setLoadError(errorText(answer));
      return;
    }
    merge(answer as ListPage);
    if ((answer as ListPage).stale) {
      const fresh = await track(sendMessage({ type: "listEncounters", page: 1, pageSize: PAGE_SIZE, fresh: true }));
      if (!isErrorResult(fresh)) merge(fresh as ListPage);
    }
  };

  const loadMore = async () => {
    const pagination = loaded.pagination;
    if (!pagination || loadingMore) return;
    setLoadingMore(true);
    setMoreError(null);
    const answer = await track(sendMessage({ type: "listEncounters", page: pagination.page + 1, pageSize: PAGE_SIZE }));
    setLoadingMore(false);
    if (isErrorResult(answer)) setMoreError(errorText(answer));
    else setLoaded((current) => appendPage(current, answer as ListPage));
  };

  const openDrill = async (patient: PatientHit, keepList = false) => {
    drillPatient.current = patient.id;
    setDrill((current) => ({
      patient,
      status: "loading",
      items: keepList && current?.patient.id === patient.id ? current.items : null,
      message: "",
    }));
    const answer = await track(sendMessage({ type: "listEncounters", patientId: patient.id, pageSize: PAGE_SIZE }));
    if (drillPatient.current !== patient.id) return;
    setDrill((current) => {
      if (!current || current.patient.id !== patient.id) return current;
      if (isErrorResult(answer)) {
        const message = errorText(answer) || FALLBACK_ERROR_TEXT;
        // A list already shown stays; only a first failure shows the retry box.
        return current.items ? { ...current, status: "ready" } : { ...current, status: "error", message };
      }
      return { ...current, status: "ready", items: (answer as ListPage).items };
    });
  };

  const closeDrill = () => {
    drillPatient.current = null;
    setDrill(null);
    setHighlight(null);
  };

  // Start: the first page, the inserted notes and the hide choice.
  useEffect(() => {
    void firstLoad();
    void storage.local
      .get([INSERTED_ENCOUNTERS_KEY, HIDE_INSERTED_KEY])
      .then((values) => {
        setInserted(new Set(idList(values[INSERTED_ENCOUNTERS_KEY])));
        setHideInserted(values[HIDE_INSERTED_KEY] === true);
      })
      .catch(() => undefined);
    const onChange: Parameters<typeof storage.addListener>[0] = (changes, area) => {
      if (area !== "local") return;
      const list = changes[INSERTED_ENCOUNTERS_KEY];
      if (list) setInserted(new Set(idList(list.newValue)));
      const hide = changes[HIDE_INSERTED_KEY];
      if (hide) setHideInserted(hide.newValue === true);
    };
    storage.addListener(onChange);
    return () => {
      drillPatient.current = null;
      latestQuery.current = "\u0000gone";
      storage.removeListener(onChange);
    };
  }, []);

  // Search: "loading" at once, the request 300 ms after the last keystroke.
  useEffect(() => {
    const q = query.trim();
    latestQuery.current = q;
    if (q.length < MIN_QUERY_LENGTH) {
      setSearch(null);
      return;
    }
    setSearch((current) => ({ q, status: "loading", patients: current?.patients ?? [], encounters: current?.encounters ?? [] }));
    const timer = setTimeout(async () => {
      const answer = await track(sendMessage({ type: "searchEncounters", q }));
      if (latestQuery.current !== q) return;
      if (isErrorResult(answer)) setSearch({ q, status: "error", patients: [], encounters: [] });
      else {
        const result = answer as { patients?: PatientHit[]; encounters?: EncounterItem[] };
        setSearch({ q, status: "done", patients: result.patients ?? [], encounters: result.encounters ?? [] });
      }
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [query]);

  // Prefetch the notes the user most likely opens next.
  useEffect(() => {
    const ids = toPrefetch(loaded.items, prefetched.current);
    if (ids.length === 0) return;
    for (const id of ids) prefetched.current.add(id);
    void sendMessage({ type: "prefetchNotes", transcriptionIds: ids });
  }, [loaded.items]);

  // Refresh every 30 s while something shown is still being written.
  const shownItems = drill ? (drill.items ?? NO_ITEMS) : loaded.items;
  const writing = shownItems.some((item) => statusKind(item.status) === "working");
  useEffect(() => {
    if (!active || !writing) return;
    const timer = setInterval(() => {
      if (document.visibilityState === "hidden") return;
      if (drill) void openDrill(drill.patient, true);
      else
        void track(sendMessage({ type: "listEncounters", page: 1, pageSize: PAGE_SIZE, fresh: true })).then((answer) => {
          if (!isErrorResult(answer)) merge(answer as ListPage);
        });
    }, REFRESH_MS);
    return () => clearInterval(timer);
  }, [active, writing, drill?.patient.id]);

  useLayoutEffect(() => {
    if (active) input.current?.focus({ preventScroll: true });
  }, [active]);

  // One day for the rows and what shows of them, so both put an item in the same group.
  const now = new Date();
  const day = now.toDateString();
  const rowsByDay = useMemo(() => dayRows(shownItems, now), [shownItems, day]);
  const shown = useMemo(
    () =>
      shownList({
        items: shownItems,
        query,
        drillDown: drill !== null,
        search,
        inserted,
        hideInserted,
        now,
      }),
    [shownItems, drill !== null, query, search, inserted, hideInserted, day],
  );
  const shownKeys = useMemo(
    () => new Set(shown.groups.flatMap((group) => group.options.map((option) => option.key))),
    [shown],
  );
  if (shown !== fade.current.shown) {
    const before = fade.current.shown?.options;
    const changed = !before || before.length !== shown.options.length || before.some((option, i) => option.key !== shown.options[i]!.key);
    if (changed && fade.current.pending) fade.current.count += 1;
    fade.current.shown = shown;
  }
  fade.current.pending = false;

  const restartAnimation = () => {
    setAnimate(true);
    fade.current.pending = true;
  };

  const activate = (option: ListOption) => {
    if (option.type === "patient") {
      setQuery("");
      setHighlight(null);
      input.current?.focus();
      void openDrill(option.patient);
      return;
    }
    const kind = statusKind(option.item.status);
    if (kind === "ready") onOpen(option.item);
    else if (kind === "credit" || kind === "error") {
      window.open(`${config.apiBase}/encounters/${encodeURIComponent(option.item.id)}`);
    }
  };

  // Rows that skip a re-render keep their first callback; it reaches the latest rules.
  const latestActivate = useRef(activate);
  latestActivate.current = activate;

  const moveHighlight = (step: 1 | -1) => {
    const options = shown.options;
    if (options.length === 0) return;
    const at = options.findIndex((option) => option.key === highlight);
    const index = at < 0 ? 0 : Math.min(options.length - 1, Math.max(0, at + step));
    const option = options[index]!;
    setHighlight(option.key);
    document.getElementById(optionId(option))?.scrollIntoView?.({ block: "nearest" });
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      moveHighlight(event.key === "ArrowDown" ? 1 : -1);
    } else if (event.key === "Enter") {
      const option =
        shown.options.find((candidate) => candidate.key === highlight) ??
        (highlight === null && query !== "" ? shown.options[0] : undefined);
      if (option) {
        event.preventDefault();
        activate(option);
      }
    } else if (event.key === "Escape") {
      if (highlight !== null) setHighlight(null);
      else if (query !== "") setQuery("");
      else if (drill) closeDrill();
    }
  };

  const onInput = (value: string) => {
    setQuery(value);
    setHighlight(null);
    if (drill) closeDrill();
    restartAnimation();
  };

  const toggleHide = () => {
    const next = !hideInserted;
    setHideInserted(next);
    restartAnimation();
    void storage.local.set({ [HIDE_INSERTED_KEY]: next }).catch(() => undefined);
  };

  const showInserted = () => {
    setHideInserted(false);
    restartAnimation();
    void storage.local.set({ [HIDE_INSERTED_KEY]: false }).catch(() => undefined);
  };

  const longQuery = query.trim().length >= MIN_QUERY_LENGTH;
  const highlighted = highlight === null ? undefined : shown.options.find((option) => option.key === highlight);
  const renderOption = (option: ListOption, rowShown = true) =>
    option.type === "patient" ? (
      <PatientRow
        key={option.key}
        option={option}
        highlighted={highlight === option.key}
        animate={animate}
        onActivate={() => activate(option)}
      />
    ) : (
      <EncounterRow
        key={option.key}
        option={option}
        inserted={inserted.has(option.item.id)}
        shown={rowShown}
        highlighted={highlight === option.key}
        animate={animate}
        onActivate={() => latestActivate.current(option)}
      />
    );

  const rows = (
    <div
      id={LIST_ID}
      class={`list-rows ${fade.current.count % 2 === 0 ? "fade-a" : "fade-b"}`}
      role="listbox"
      aria-label="Notes"
      ref={listBox}
    >
      {shown.patients.length > 0 && (
        <>
          <div class="group-heading" role="presentation">
            Patients
          </div>
          {shown.patients.map((option) => renderOption(option))}
        </>
      )}
      {rowsByDay.map((group) => (
        <div
          role="presentation"
          key={group.group}
          hidden={!shown.groups.some((candidate) => candidate.group === group.group)}
        >
          <div class="group-heading" role="presentation">
            {group.group}
          </div>
          {group.options.map((option) => renderOption(option, shownKeys.has(option.key)))}
        </div>
      ))}
      {longQuery && !drill && (
        <>
          {(shown.older.length > 0 || search?.status !== "done") && (
            <div class="group-heading older-divider" role="presentation">
              Older matches
            </div>
          )}
          {shown.older.map((option) => renderOption(option))}
          {search?.status === "loading" && (
            <p class="list-note" role="presentation">
              Searching older notes…
            </p>
          )}
          {search?.status === "error" && (
            <p class="list-note" role="presentation">
              Couldn't search older notes right now.
            </p>
          )}
        </>
      )}
    </div>
  );

  const searching = search?.status === "loading";
  const nothingShown = shown.options.length === 0 && !searching;
  const caughtUp = (
    <div class="empty-state">
      <p>All caught up — every note here has been inserted.</p>
      <button type="button" class="small-button" onClick={showInserted}>
        Show inserted
      </button>
    </div>
  );

  let content;
  if (drill) {
    const name = textOf(drill.patient.name) || "Unnamed patient";
    content = (
      <>
        <div class="drill-head">
          <button type="button" class="link-button back-link" onClick={closeDrill}>
            {"\u2190 All notes"}
          </button>
          <span class="drill-name">{name}</span>
        </div>
        {drill.status === "loading" && !drill.items && <SkeletonRows count={3} />}
        {drill.status === "error" && <RetryBox text={drill.message} onRetry={() => void openDrill(drill.patient)} />}
        {drill.items && drill.items.length === 0 && <p class="empty-state">No notes for {name} yet.</p>}
        {drill.items && drill.items.length > 0 && (shown.options.length === 0 && shown.hidden ? caughtUp : rows)}
      </>
    );
  } else if (loading) {
    content = <SkeletonRows count={4} />;
  } else if (loadError !== null) {
    content = <RetryBox text={loadError} onRetry={() => void firstLoad()} />;
  } else if (loaded.items.length === 0 && query === "") {
    content = practiceName ? (
      <div class="empty-state">
        <p>No notes in {practiceName} yet.</p>
        <button type="button" class="small-button" onClick={onSwitchToPersonal}>
          Switch to Personal
        </button>
      </div>
    ) : (
      <p class="empty-state">No notes yet. Record an encounter in quorvel and it will show up here.</p>
    );
  } else {
    const pagination = loaded.pagination;
    const more = query === "" && pagination !== null && pagination.totalPages > pagination.page;
    content = (
      <>
        {rows}
        {nothingShown &&
          (shown.hidden ? (
            caughtUp
          ) : (
            <p class="empty-state">No matches for {"\u201C"}{query}{"\u201D"}.</p>
          ))}
        {moreError !== null && <RetryBox text={moreError} onRetry={() => void loadMore()} />}
        {more && moreError === null && (
          <button type="button" class="load-more" disabled={loadingMore} onClick={() => void loadMore()}>
            {loadingMore ? "Loading…" : "Load more"}
          </button>
        )}
      </>
    );
  }

  return (
    <div class="notes-list">
      <div class="search-bar">
        <span class="search-icon" aria-hidden="true">
          {"\u2315"}
        </span>
        <input
          ref={input}
          type="search"
          class="search-input"
          placeholder="Search patients"
          aria-label="Search patients"
          role="combobox"
          aria-controls={LIST_ID}
          aria-expanded="true"
          aria-autocomplete="list"
          aria-activedescendant={highlighted ? optionId(highlighted) : undefined}
          value={query}
          onInput={(event) => onInput((event.currentTarget as HTMLInputElement).value)}
          onKeyDown={onKeyDown}
        />
        <button type="button" class="hide-toggle" aria-pressed={hideInserted} onClick={toggleHide}>
          Hide inserted
        </button>
      </div>
      <div class="list-area">{content}</div>
    </div>
  );
}

function idList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : [];
}
