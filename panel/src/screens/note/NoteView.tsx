// One encounter's note: section rows with Insert and Copy, or one whole-note row.
// Opening it makes it the shortcut's note, so the view also shows the shortcut's
// progress: the next section marked, inserted ones folded, the footer saying what
// the next press inserts, and a notice under a section whose insert went wrong.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { useServices } from "../../app/services";
import type { EncounterItem } from "../../data/encounters";
import type { FailReason } from "../../insert/attempt";
import type { Notice } from "../../insert/texts";
import { isErrorResult } from "../../messages/errors";
import type { AnswerOf } from "../../messages/map";
import { errorText } from "../../messages/messenger";
import { buildCursor, storedCursor, type NoteCursor, type NoteMode } from "../../notes/cursor";
import { WHOLE_ID, wholeNoteEntry } from "../../notes/whole-note";
import {
  COACH_DISMISSED_KEY,
  CONFIRM_FIRST_INSERT_KEY,
  CONFIRM_PROMPT_SEEN_KEY,
  NOTE_CURSOR_KEY,
  NOTE_MODE_KEY,
} from "../../storage/keys";
import { focusScreenStart, SCREEN_FOCUS_ATTRIBUTE } from "../../util/focus";
import { fullTime, timeLabel } from "../../util/time";
import { RetryBox, SkeletonCards, useDelayed } from "../common/Loading";
import { prefersReducedMotion } from "../common/motion";
import {
  countingCursor,
  noticeFromResult,
  patientNameOf,
  shownEntries,
  UNNAMED_PATIENT,
  viewMode,
  type LoadedNote,
} from "./note-model";
import { NoteFooter } from "./NoteFooter";
import { CoachHint, SafetyPrompt } from "./NoteHints";
import { SectionRow } from "./SectionRow";

export const NO_NOTE_TEXT = "This encounter doesn't have a note yet. Check back once quorvel has written it.";
export const SKELETON_DELAY_MS = 150;
export const SLOW_INSERT_MS = 300;
export const COPIED_MS = 1_500;
export const PATIENT_CHECKING = "Checking the patient open in this tab";
export const PATIENT_UNKNOWN = "Can't check the patient in this tab. Check the name before inserting.";

type Load =
  | { state: "loading" }
  | { state: "ready"; loaded: LoadedNote }
  | { state: "error"; text: string; retry: boolean };

export interface NoteViewProps {
  item: EncounterItem;
  /** The shortcut: undefined until known, null when none is usable. */
  chord: string | null | undefined;
  onBack: () => void;
  onOpenSettings: () => void;
  /** Tracks a request with the progress bar. */
  track?: <T>(request: Promise<T>) => Promise<T>;
}

/** The failures whose notice says whether the section went on the clipboard instead. */
const isCopyingReason = (reason: FailReason): reason is "no-field" | "rejected" | "elevated" | "opaque" =>
  reason === "no-field" || reason === "rejected" || reason === "elevated" || reason === "opaque";

export function NoteView({ item, chord, onBack, onOpenSettings, track = (r) => r }: NoteViewProps) {
  const { sendMessage, storage, platform } = useServices();
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [storedCopy, setCursor] = useState<NoteCursor | null>(null);
  const [ownMode, setOwnMode] = useState<NoteMode>("sections");
  const [notices, setNotices] = useState<Record<string, Notice>>({});
  const [busy, setBusy] = useState<string | null>(null);
  const [slow, setSlow] = useState<string | null>(null);
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const [patientCheck, setPatientCheck] = useState<"checking" | "unknown">("checking");
  const [hintDismissed, setHintDismissed] = useState(true);
  const [promptSeen, setPromptSeen] = useState(true);
  const loads = useRef(0);
  const openedAt = useRef(Date.now());
  const handledAt = useRef(0);
  const buttonSpan = useRef<{ start: number; end: number | null } | null>(null);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const root = useRef<HTMLDivElement>(null);
  const showSkeleton = useDelayed(SKELETON_DELAY_MS);

  const loaded = load.state === "ready" ? load.loaded : null;
  const cursor = countingCursor(storedCopy, loaded?.note.id);
  const mode = viewMode(cursor, ownMode);
  const patientName = patientNameOf(item, loaded?.note ?? null);

  const setNotice = (id: string, notice: Notice | null) =>
    setNotices((current) => {
      const next = { ...current };
      if (notice) next[id] = notice;
      else delete next[id];
      return next;
    });

  const checkPatient = () => {
    void sendMessage({ type: "getPagePatientName" }).then((answer) => {
      const name = isErrorResult(answer) ? null : answer.name;
      // No program's window title can be read for a name in this build.
      if (typeof name !== "string" || name === "") setPatientCheck("unknown");
    });
  };

  /** Makes this note the shortcut's note, keeping what the stored cursor knew of it. */
  const adopt = async (note: LoadedNote, noteMode: NoteMode) => {
    const answer = await sendMessage({ type: "getNoteCursor" });
    const stored = isErrorResult(answer) ? null : storedCursor(answer.cursor);
    const built = buildCursor(note, patientNameOf(item, note.note), stored, noteMode);
    setCursor(built);
    const saved = await sendMessage({ type: "setNoteCursor", cursor: built });
    // Refused (too many sections, a section too long): the view keeps its own copy.
    if (!isErrorResult(saved)) setCursor(saved.cursor);
  };

  const startLoad = async () => {
    const generation = ++loads.current;
    setLoad({ state: "loading" });
    const [answer, prefs] = await Promise.all([
      track(sendMessage({ type: "getNote", transcriptionId: item.id })),
      storage.local.get([NOTE_MODE_KEY, COACH_DISMISSED_KEY, CONFIRM_PROMPT_SEEN_KEY]).catch(() => ({}) as Record<string, unknown>),
    ]);
    if (generation !== loads.current) return;
    const noteMode: NoteMode = prefs[NOTE_MODE_KEY] === "whole" ? "whole" : "sections";
    setOwnMode(noteMode);
    setHintDismissed(prefs[COACH_DISMISSED_KEY] === true);
    setPromptSeen(prefs[CONFIRM_PROMPT_SEEN_KEY] === true);
    if (isErrorResult(answer)) {
      if (answer.error === "no-note") setLoad({ state: "error", text: NO_NOTE_TEXT, retry: false });
      else setLoad({ state: "error", text: errorText(answer), retry: true });
      return;
    }
    setLoad({ state: "ready", loaded: answer });
    checkPatient();
    await adopt(answer, noteMode);
  };

  useEffect(() => {
    void startLoad();
    const onChange: Parameters<typeof storage.addListener>[0] = (changes, area) => {
      const change = changes[NOTE_CURSOR_KEY];
      if (area !== "session" || !change) return;
      setCursor("newValue" in change ? storedCursor(change.newValue) : null);
    };
    storage.addListener(onChange);
    const recheck = () => {
      if (document.visibilityState !== "hidden" && loads.current > 0) checkPatient();
    };
    window.addEventListener("focus", recheck);
    document.addEventListener("visibilitychange", recheck);
    return () => {
      loads.current += 1; // drop answers still on their way
      storage.removeListener(onChange);
      window.removeEventListener("focus", recheck);
      document.removeEventListener("visibilitychange", recheck);
      clearTimeout(copiedTimer.current);
    };
  }, [item.id]);

  useLayoutEffect(() => focusScreenStart(root.current), []);

  // The shortcut's outcomes become notices, unless they came from this view's own button.
  const lastResult = cursor?.lastResult as { ok?: unknown; reason?: unknown; sectionId?: unknown; at?: unknown } | undefined;
  useEffect(() => {
    if (!lastResult || typeof lastResult.at !== "number" || typeof lastResult.sectionId !== "string") return;
    const at = lastResult.at;
    if (at <= Math.max(openedAt.current, handledAt.current)) return;
    const span = buttonSpan.current;
    if (span && at >= span.start && (span.end === null || at <= span.end)) return;
    handledAt.current = at;
    setNotice(lastResult.sectionId, noticeFromResult(lastResult));
  }, [lastResult?.at, lastResult?.sectionId]);

  const entries = loaded ? shownEntries(loaded, cursor) : [];
  const whole = wholeNoteEntry(entries);
  const done = entries.filter((entry) => entry.state === "done").length;

  const insert = async (id: string, text: string, force: boolean) => {
    if (busy !== null || !loaded) return;
    setBusy(id);
    buttonSpan.current = { start: Date.now(), end: null };
    const slowTimer = setTimeout(() => setSlow(id), SLOW_INSERT_MS);
    let answer: AnswerOf<"insertText">;
    try {
      answer = await sendMessage({ type: "insertText", text, sectionId: id, noteId: loaded.note.id, force });
    } finally {
      clearTimeout(slowTimer);
      buttonSpan.current.end = Date.now();
      setBusy(null);
      setSlow(null);
    }
    if (isErrorResult(answer)) {
      // A signed-out answer signs the user out; the view goes away with it.
      if (answer.error !== "signed-out") setNotice(id, { kind: "error", message: errorText(answer) });
      return;
    }
    if (answer.ok) {
      setNotice(id, null);
      checkPatient();
    } else if (isCopyingReason(answer.reason)) {
      const copied = await platform.copyText(text);
      setNotice(id, { kind: answer.reason, copied });
    } else {
      setNotice(id, { kind: answer.reason });
    }
  };

  const copy = async (id: string, text: string) => {
    if (await platform.copyText(text)) {
      setCopiedId(id);
      clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setCopiedId(null), COPIED_MS);
    } else {
      setNotice(id, { kind: "copy-failed" });
    }
  };

  const pickedVisible = useRef(false);
  const makeNext = async (id: string, rowVisible: boolean) => {
    if (!cursor || (cursor.nextIndex !== null && cursor.sections[cursor.nextIndex]?.id === id)) return;
    const answer = await sendMessage({ type: "setNextSection", sectionId: id });
    if (isErrorResult(answer)) return;
    pickedVisible.current = rowVisible;
    setCursor(answer.cursor);
  };

  const startOver = async () => {
    const answer = await sendMessage({ type: "resetSections" });
    if (!isErrorResult(answer)) setCursor(answer.cursor);
  };

  const changeMode = async (next: NoteMode) => {
    setOwnMode(next);
    void storage.local.set({ [NOTE_MODE_KEY]: next }).catch(() => undefined);
    if (!cursor) return;
    const answer = await sendMessage({ type: "setNoteMode", mode: next });
    if (!isErrorResult(answer)) setCursor(answer.cursor);
  };

  // The next section scrolls into view, unless the user just picked a row already in sight.
  const nextIndex = cursor?.nextIndex ?? null;
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (mode !== "sections" || nextIndex === null) return;
    if (pickedVisible.current) {
      pickedVisible.current = false;
      return;
    }
    const row = list.current?.querySelector<HTMLElement>(`[data-index="${nextIndex}"]`);
    row?.scrollIntoView?.({ block: "nearest", behavior: prefersReducedMotion() ? "auto" : "smooth" });
  }, [nextIndex, mode, loaded !== null]);

  const rowProps = (id: string) => ({
    notice: notices[id],
    chord,
    busy: busy !== null,
    inFlight: busy === id,
    slow: slow === id,
    copied: copiedId === id,
    onCopy: (text: string) => void copy(id, text),
    onInsert: (text: string, force: boolean) => void insert(id, text, force),
  });

  const showPrompt = hintDismissed && !promptSeen && entries.some((entry) => entry.state === "done");
  const date = item.encounterDate ?? loaded?.note.encounterAt;

  return (
    <div class="screen note-view" ref={root}>
      <div class="note-head">
        <button type="button" class="icon-button" aria-label="Back to notes" onClick={onBack} {...{ [SCREEN_FOCUS_ATTRIBUTE]: "" }}>
          {"\u2190"}
        </button>
        <div class="note-title">
          <h1 class="note-patient">{patientName ?? UNNAMED_PATIENT}</h1>
          <span class="note-time" title={fullTime(date)}>
            {timeLabel(date)}
          </span>
        </div>
        <span
          class="patient-dot"
          role="img"
          aria-label={patientCheck === "checking" ? PATIENT_CHECKING : PATIENT_UNKNOWN}
          title={patientCheck === "checking" ? PATIENT_CHECKING : PATIENT_UNKNOWN}
        />
        {loaded && entries.length > 0 && (
          <span class="note-progress" role="img" aria-label={`${done} of ${entries.length} sections inserted`}>
            {entries.map((entry) => (
              <span key={entry.id} class={`progress-square ${entry.state}`} />
            ))}
            <span class="progress-count">
              {done}/{entries.length}
            </span>
          </span>
        )}
      </div>
      {loaded && entries.length > 0 && (
        <div class="mode-switch" role="group" aria-label="Show the note as">
          <button type="button" aria-pressed={mode === "sections"} onClick={() => void changeMode("sections")}>
            Sections
          </button>
          <button type="button" aria-pressed={mode === "whole"} onClick={() => void changeMode("whole")}>
            Whole note
          </button>
        </div>
      )}
      <div class="note-body screen-body" ref={list}>
        {load.state === "loading" && showSkeleton && <SkeletonCards />}
        {load.state === "error" &&
          (load.retry ? (
            <RetryBox text={load.text} onRetry={() => void startLoad()} />
          ) : (
            <p class="empty-state">{load.text}</p>
          ))}
        {loaded && entries.length === 0 && <p class="empty-state">This note is empty.</p>}
        {loaded && entries.length > 0 && (
          <>
            {!hintDismissed && (
              <CoachHint
                chord={chord}
                onDismiss={() => {
                  setHintDismissed(true);
                  void storage.local.set({ [COACH_DISMISSED_KEY]: true }).catch(() => undefined);
                }}
              />
            )}
            {showPrompt && (
              <SafetyPrompt
                chord={chord}
                onAnswer={(turnOn) => {
                  setPromptSeen(true);
                  const values: Record<string, unknown> = { [CONFIRM_PROMPT_SEEN_KEY]: true };
                  if (turnOn) values[CONFIRM_FIRST_INSERT_KEY] = true;
                  void storage.local.set(values).catch(() => undefined);
                }}
              />
            )}
            {mode === "whole" ? (
              <SectionRow
                entry={whole}
                index={-1}
                next={cursor !== null && cursor.nextIndex !== null}
                pickable={false}
                {...rowProps(WHOLE_ID)}
              />
            ) : (
              entries.map((entry, index) => (
                <SectionRow
                  key={entry.id}
                  entry={entry}
                  index={index}
                  next={cursor !== null && cursor.nextIndex === index}
                  pickable
                  onPick={(visible) => void makeNext(entry.id, visible)}
                  {...rowProps(entry.id)}
                />
              ))
            )}
          </>
        )}
      </div>
      {loaded && entries.length > 0 && (
        <NoteFooter
          cursor={cursor}
          mode={mode}
          chord={chord}
          onUseThisNote={() => void adopt(loaded, ownMode)}
          onStartOver={() => void startOver()}
          onSetShortcut={onOpenSettings}
        />
      )}
    </div>
  );
}
