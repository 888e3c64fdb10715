// The notes list: a search field over the practice's encounters grouped by day,
// with server search, a patient drill-down, "Hide inserted", "Load more", a
// refresh while notes are still being written and prefetching of likely notes.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { useServices } from "../../app/services";
import { isErrorResult } from "../../messages/errors";
import { errorText, FALLBACK_ERROR_TEXT } from "../../messages/messenger";
import { HIDE_INSERTED_KEY, INSERTED_ENCOUNTERS_KEY } from "../../storage/keys";
import { RetryBox, SkeletonRows } from "../common/Loading";
import type { EncounterItem, ListPage } from "../../data/encounters";
import type { PatientHit } from "../../data/search";
import { EncounterRow, PatientRow } from "./ListRows";
import { DEFAULT_SIZES, nearestTop, rowTop, rowWindows, type Sizes, type View } from "./row-window";
import {
  appendPage,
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
  type ShownList,
  type Loaded,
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
const NOTHING_NEW: ReadonlySet<string> = new Set();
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
  const measured = useRef(false);
  const latestQuery = useRef("");
  const drillPatient = useRef<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const listBox = useRef<HTMLDivElement>(null);
  const listArea = useRef<HTMLDivElement>(null);
  // What of the list is on screen; null where the page has no layout, which renders every row.
  const [view, setView] = useState<View | null>(() => (window.innerHeight > 0 ? { top: 0, height: window.innerHeight } : null));
  const [sizes, setSizes] = useState<Sizes>(DEFAULT_SIZES);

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
    merge(answer);
    if (answer.stale) {
      const fresh = await track(sendMessage({ type: "listEncounters", page: 1, pageSize: PAGE_SIZE, fresh: true }));
      if (!isErrorResult(fresh)) merge(fresh);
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
    else setLoaded((current) => appendPage(current, answer));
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
      return { ...current, status: "ready", items: answer.items };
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
      else setSearch({ q, status: "done", patients: answer.patients ?? [], encounters: answer.encounters ?? [] });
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
          if (!isErrorResult(answer)) merge(answer);
        });
    }, REFRESH_MS);
    return () => clearInterval(timer);
  }, [active, writing, drill?.patient.id]);

  useLayoutEffect(() => {
    if (active) input.current?.focus({ preventScroll: true });
  }, [active]);

  // A resized window, or the list shown again after a note or Settings, changes what is on screen.
  useEffect(() => {
    const area = listArea.current;
    if (!area || typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(() => {
      if (area.clientHeight > 0) setView({ top: area.scrollTop, height: area.clientHeight });
    });
    observer.observe(area);
    return () => observer.disconnect();
  }, []);

  // After each render: how tall rows and headings are, where the list box starts and
  // what is on screen. A list hidden under a note or Settings keeps what it had.
  useLayoutEffect(() => {
    const area = listArea.current;
    if (!area) return;
    const height = area.clientHeight;
    if (height === 0) {
      if (!measured.current) setView(null);
      return;
    }
    measured.current = true;
    const box = listBox.current;
    const next: Sizes = box
      ? {
          row: box.querySelector<HTMLElement>(".list-row:not(.patient-row)")?.offsetHeight || sizes.row,
          heading: box.querySelector<HTMLElement>(".group-heading")?.offsetHeight || sizes.heading,
          listTop: Math.round(box.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop),
        }
      : sizes;
    if (next.row !== sizes.row || next.heading !== sizes.heading || next.listTop !== sizes.listTop) setSizes(next);
    if (view?.top !== area.scrollTop || view.height !== height) setView({ top: area.scrollTop, height });
  });

  // Groups and time labels follow the day; within a day they are worked out once.
  const now = new Date();
  const day = now.toDateString();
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
  // Rows that come into the shown set now slide in (with the animation on); rows
  // rendered later because the list scrolled to them were shown all along.
  let newlyShown: ReadonlySet<string> = NOTHING_NEW;
  if (shown !== fade.current.shown) {
    const before = new Set(fade.current.shown?.options.map((option) => option.key));
    newlyShown = new Set(shown.options.filter((option) => !before.has(option.key)).map((option) => option.key));
    const changed = newlyShown.size > 0 || before.size !== shown.options.length;
    if (changed && fade.current.pending) fade.current.count += 1;
    fade.current.shown = shown;
  }
  fade.current.pending = false;
  const windows = rowWindows(
    shown.groups.map((group) => group.options.length),
    shown.patients.length,
    view,
    sizes,
  );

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
    const row = document.getElementById(optionId(option.key));
    if (row) row.scrollIntoView?.({ block: "nearest" });
    else scrollToRow(option.key);
  };

  /** Scrolls a day group's row that is not rendered yet into view; rendering follows the scroll. */
  const scrollToRow = (key: string) => {
    const area = listArea.current;
    const group = shown.groups.findIndex((candidate) => candidate.options.some((option) => option.key === key));
    if (!area || !view || group < 0) return;
    const index = shown.groups[group]!.options.findIndex((option) => option.key === key);
    const counts = shown.groups.map((candidate) => candidate.options.length);
    const top = rowTop(counts, shown.patients.length, group, index, sizes);
    area.scrollTop = nearestTop(top, sizes.row, view);
    setView({ top: area.scrollTop, height: view.height });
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
  const renderOption = (option: ListOption) =>
    option.type === "patient" ? (
      <PatientRow
        key={option.key}
        option={option}
        highlighted={highlight === option.key}
        animate={animate && newlyShown.has(option.key)}
        onActivate={() => activate(option)}
      />
    ) : (
      <EncounterRow
        key={option.key}
        option={option}
        inserted={inserted.has(option.item.id)}
        highlighted={highlight === option.key}
        animate={animate && newlyShown.has(option.key)}
        onActivate={() => latestActivate.current(option)}
      />
    );
  const gap = (key: string, rows: number) =>
    rows > 0 && <div key={key} class="row-gap" role="none" style={{ height: `${rows * sizes.row}px` }} />;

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
          {shown.patients.map(renderOption)}
        </>
      )}
      {shown.groups.map((group, index) => {
        const { from, to } = windows[index]!;
        return (
          <div role="presentation" key={group.group}>
            <div class="group-heading" role="presentation">
              {group.group}
            </div>
            {gap("before", from)}
            {group.options.slice(from, to).map(renderOption)}
            {gap("after", group.options.length - to)}
          </div>
        );
      })}
      {longQuery && !drill && (
        <>
          {(shown.older.length > 0 || search?.status !== "done") && (
            <div class="group-heading older-divider" role="presentation">
              Older matches
            </div>
          )}
          {shown.older.map(renderOption)}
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
          aria-activedescendant={highlight !== null ? optionId(highlight) : undefined}
          value={query}
          onInput={(event) => onInput((event.currentTarget as HTMLInputElement).value)}
          onKeyDown={onKeyDown}
        />
        <button type="button" class="hide-toggle" aria-pressed={hideInserted} onClick={toggleHide}>
          Hide inserted
        </button>
      </div>
      <div
        class="list-area"
        ref={listArea}
        onScroll={() => {
          const area = listArea.current!;
          if (area.clientHeight > 0) setView({ top: area.scrollTop, height: area.clientHeight });
        }}
      >
        {content}
      </div>
    </div>
  );
}

function idList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : [];
}
