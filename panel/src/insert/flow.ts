// The panel's side of every insert: a shortcut press and a section's Insert
// button. Each runs as one step of the note cursor queue, from `get_target` to the
// badge, so attempts never overlap and each sees the cursor the previous one left.
import type { Native } from "../bridge/native";
import type { HotkeyStatus, InsertOutcome, TargetRecord } from "../bridge/types";
import { chordOf } from "../app/state";
import { storedCursor, type NoteCursor } from "../notes/cursor";
import type { CursorQueue } from "../notes/cursor-queue";
import { WHOLE_ID } from "../notes/whole-note";
import type { StorageArea } from "../storage/area";
import { CONFIRM_FIRST_INSERT_KEY } from "../storage/keys";
import {
  attemptOf,
  entryChoice,
  isWhole,
  targetReason,
  wholeChoice,
  type AttemptResult,
  type InsertChoice,
} from "./attempt";
import { confirmWindow, mustArm, passSameField, type InsertGuard } from "./guard";
import { recordAttempt, recordFinishedNote, undoHintDue } from "./record";
import {
  ALL_INSERTED,
  confirmPatientBadge,
  NO_NOTE_BADGE,
  outcomeBadge,
  sameFieldBadge,
  uncheckedWindowBadge,
  type Badge,
} from "./texts";

export interface InsertDeps {
  native: Pick<Native, "getTarget" | "insert" | "copyText" | "showBadge" | "showPanel">;
  local: () => StorageArea;
  guard: InsertGuard;
  cursorQueue: CursorQueue;
  /** The shortcut shown in messages, or null. */
  chord: () => string | null;
  /** Wall-clock milliseconds. */
  now: () => number;
}

/** What the note view sends with "insertText". */
export interface ButtonInsert {
  text: string;
  sectionId?: string | undefined;
  noteId?: string | undefined;
  force: boolean;
}

type Step<T> = { next?: NoteCursor; value: T };

function patientOf(cursor: NoteCursor): string | null {
  const name = typeof cursor.patientName === "string" ? cursor.patientName.trim() : "";
  return name === "" ? null : name;
}

async function showBadge(deps: InsertDeps, badge: Badge | null): Promise<void> {
  if (!badge) return;
  await deps.native.showBadge(badge.text, badge.tone).catch(() => undefined);
}

async function confirmFirstInsertOn(local: StorageArea): Promise<boolean> {
  try {
    return (await local.get(CONFIRM_FIRST_INSERT_KEY))[CONFIRM_FIRST_INSERT_KEY] === true;
  } catch {
    return false;
  }
}

/** Everything an attempt needs to be recorded and told. */
class Attempt {
  private readonly undoDue: boolean;
  constructor(
    private readonly deps: InsertDeps,
    private readonly cursor: NoteCursor,
    private readonly choice: InsertChoice,
    private readonly target: TargetRecord,
  ) {
    this.undoDue = undoHintDue(cursor);
  }

  badgeFor(result: string, copied: boolean, clipboardChanged = false): Badge | null {
    return outcomeBadge({
      result,
      copied,
      clipboardChanged,
      title: this.choice.sectionTitle,
      whole: isWhole(this.choice),
      nextTitle: this.choice.nextTitle,
      patientName: patientOf(this.cursor),
      undoDue: this.undoDue,
      chord: this.deps.chord(),
    });
  }

  /** Records the attempt, shows its badge and marks a finished note. */
  async finish(attempt: AttemptResult, copied: boolean, badge: Badge | null, at: number): Promise<NoteCursor> {
    const next = recordAttempt(this.cursor, {
      choice: this.choice,
      attempt,
      target: this.target,
      now: at,
      undoDue: this.undoDue,
      copied,
    });
    await showBadge(this.deps, badge);
    if (attempt.ok && next.nextIndex === null) await recordFinishedNote(this.deps.local(), next.transcriptionId);
    return next;
  }

  /** Types the choice into the target; the last insert moves on success. */
  async insert(trigger: "hotkey" | "button", text: string): Promise<{ outcome: InsertOutcome; attempt: AttemptResult; at: number }> {
    const outcome = checkOutcome(
      await this.deps.native.insert({ text, trigger, expectKey: this.target.key, copyOnFail: trigger === "hotkey" }),
    );
    const attempt = attemptOf(outcome);
    const at = this.deps.now();
    if (attempt.ok) {
      this.deps.guard.state.lastInsert = { key: this.target.key, at, sectionTitle: this.choice.sectionTitle };
    }
    return { outcome, attempt, at };
  }
}

function checkOutcome(value: unknown): InsertOutcome {
  const outcome = (typeof value === "object" && value !== null ? value : {}) as Partial<InsertOutcome>;
  return {
    result: typeof outcome.result === "string" ? outcome.result : ("no-field" as const),
    copied: outcome.copied === true,
    ...(outcome.clipboardChanged === true ? { clipboardChanged: true as const } : {}),
  };
}

/** One press of the insert shortcut. Failures of native commands end it silently. */
export function shortcutPress(deps: InsertDeps): Promise<void> {
  return deps.cursorQueue.run(async (stored): Promise<Step<void>> => {
    const cursor = storedCursor(stored);
    if (!cursor) {
      await deps.native.showPanel();
      await showBadge(deps, { text: NO_NOTE_BADGE, tone: "warning" });
      return { value: undefined };
    }
    const index = cursor.nextIndex;
    if (index === null || cursor.sections[index] === undefined) {
      await showBadge(deps, { text: ALL_INSERTED, tone: "success" });
      return { value: undefined };
    }
    const choice = cursor.mode === "whole" ? wholeChoice(cursor) : entryChoice(cursor, index);
    const startedAt = deps.now();
    const target = await deps.native.getTarget("hotkey");
    const attempt = new Attempt(deps, cursor, choice, target);
    const chord = deps.chord();
    const refuse = async (reason: "armed" | "same-field", badge: Badge): Promise<Step<void>> => ({
      next: await attempt.finish({ ok: false, reason }, false, badge, deps.now()),
      value: undefined,
    });

    if (target.kind !== "field" && target.kind !== "opaque") {
      // Nothing to type into: the text goes on the clipboard for a paste by hand.
      const copied = (await deps.native.copyText(choice.text)) !== false;
      const reason = targetReason(target);
      const badge = attempt.badgeFor(reason, copied);
      return { next: await attempt.finish({ ok: false, reason }, copied, badge, deps.now()), value: undefined };
    }
    if (target.kind === "opaque" && !confirmWindow(deps.guard.state, target.windowKey, startedAt)) {
      return refuse("armed", uncheckedWindowBadge(patientOf(cursor), target.remote === true, chord));
    }
    if (target.kind === "field") {
      if ((await confirmFirstInsertOn(deps.local())) && mustArm(cursor.armed, target, startedAt)) {
        return refuse("armed", confirmPatientBadge(patientOf(cursor), chord));
      }
      const previous = deps.guard.state.lastInsert;
      if (!passSameField(deps.guard.state, target.key, startedAt)) {
        return refuse("same-field", sameFieldBadge(previous!.sectionTitle, choice.sectionTitle, chord));
      }
    }
    const { outcome, attempt: result, at } = await attempt.insert("hotkey", choice.text);
    const copied = !result.ok && outcome.copied;
    const badge = attempt.badgeFor(outcome.result, outcome.copied, outcome.clipboardChanged === true);
    return { next: await attempt.finish(result, copied, badge, at), value: undefined };
  });
}

/** A section's Insert button ("insertText"): answers the attempt result. */
export function buttonInsert(deps: InsertDeps, request: ButtonInsert): Promise<AttemptResult> {
  return deps.cursorQueue.run(async (stored): Promise<Step<AttemptResult>> => {
    const target = await deps.native.getTarget("button");
    if (target.kind !== "field") return { value: { ok: false, reason: targetReason(target) } };

    const cursor = storedCursor(stored);
    const choice = cursor && applies(cursor, request) ? choiceFor(cursor, request) : null;
    if (!cursor || !choice) {
      // Not the shortcut's note: typed as it is, without guards, badge or progress.
      const outcome = checkOutcome(
        await deps.native.insert({ text: request.text, trigger: "button", expectKey: target.key, copyOnFail: false }),
      );
      return { value: attemptOf(outcome) };
    }

    const attempt = new Attempt(deps, cursor, choice, target);
    const previous = deps.guard.state.lastInsert;
    if (!request.force && !passSameField(deps.guard.state, target.key, deps.now())) {
      const badge = sameFieldBadge(previous!.sectionTitle, choice.sectionTitle, deps.chord());
      const refused: AttemptResult = { ok: false, reason: "same-field" };
      return { next: await attempt.finish(refused, false, badge, deps.now()), value: refused };
    }
    deps.guard.state.pendingSameField = null;

    const { outcome, attempt: result, at } = await attempt.insert("button", choice.text);
    // In the panel the notice tells the rest; the badge only for what the user must check there.
    const told = result.ok || outcome.result === "partial" || outcome.result === "foreign";
    const badge = told ? attempt.badgeFor(outcome.result, outcome.copied, outcome.clipboardChanged === true) : null;
    const copied = !result.ok && outcome.copied;
    return { next: await attempt.finish(result, copied, badge, at), value: result };
  });
}

function applies(cursor: NoteCursor, request: ButtonInsert): boolean {
  return request.noteId === undefined || request.noteId === cursor.noteId;
}

function choiceFor(cursor: NoteCursor, request: ButtonInsert): InsertChoice | null {
  if (request.sectionId === undefined) return null;
  if (request.sectionId === WHOLE_ID) return wholeChoice(cursor, request.text);
  const index = cursor.sections.findIndex((entry) => entry.id === request.sectionId);
  return index < 0 ? null : entryChoice(cursor, index, request.text);
}

/** The insert flow's view of the page's services. */
export function insertDepsOf(services: {
  native: InsertDeps["native"];
  storage: { local: StorageArea };
  guard: InsertGuard;
  cursorQueue: CursorQueue;
  state: { hotkey: { value: HotkeyStatus | null } };
}): InsertDeps {
  return {
    native: services.native,
    local: () => services.storage.local,
    guard: services.guard,
    cursorQueue: services.cursorQueue,
    chord: () => chordOf(services.state.hotkey.value),
    now: () => Date.now(),
  };
}
