// The insert guard state: what the same-field and unchecked-window guards of the
// insert flow remember between presses. Shared by both triggers, memory only.

export interface InsertGuardState {
  lastInsert: { key: string; at: number; sectionTitle: string } | null;
  pendingSameField: { key: string; at: number } | null;
  confirmedWindows: Set<string>;
  pendingWindow: { windowKey: string; at: number } | null;
}

export interface InsertGuard {
  readonly state: InsertGuardState;
  /** Forgets every guard: no last insert, no pending presses, no confirmed windows. */
  clear(): void;
}

export function createInsertGuard(): InsertGuard {
  const state: InsertGuardState = {
    lastInsert: null,
    pendingSameField: null,
    confirmedWindows: new Set(),
    pendingWindow: null,
  };
  return {
    state,
    clear() {
      state.lastInsert = null;
      state.pendingSameField = null;
      state.confirmedWindows.clear();
      state.pendingWindow = null;
    },
  };
}

/** A second press confirms an armed first insert, or an unchecked window, within this time. */
export const CONFIRM_WINDOW_MS = 10_000;
/** How long the same-field guard remembers the last insert's field. */
export const SAME_FIELD_MEMORY_MS = 60_000;
/** A second press confirms a same-field insert within this time. */
export const SAME_FIELD_CONFIRM_MS = 3_000;

/**
 * A window whose fields cannot be read takes one confirming press, then stays
 * confirmed until the guard state is cleared. Answers whether this press may insert.
 */
export function confirmWindow(state: InsertGuardState, windowKey: string, now: number): boolean {
  if (state.confirmedWindows.has(windowKey)) return true;
  const pending = state.pendingWindow;
  if (pending && pending.windowKey === windowKey && now - pending.at < CONFIRM_WINDOW_MS) {
    state.confirmedWindows.add(windowKey);
    state.pendingWindow = null;
    return true;
  }
  state.pendingWindow = { windowKey, at: now };
  return false;
}

/** The cursor's `armed` record: the window the last success (or armed press) went to. */
export interface ArmedRecord {
  tabId: number;
  url: string;
  at: number;
  confirmed?: true;
}

/** With "Confirm patient on new pages" on: whether this press into a field must only arm. */
export function mustArm(given: unknown, target: { hwnd: number; windowKey: string }, now: number): boolean {
  if (!given || typeof given !== "object") return true;
  const armed = given as Partial<ArmedRecord>;
  if (armed.tabId !== target.hwnd || armed.url !== target.windowKey) return true;
  return armed.confirmed !== true && !(typeof armed.at === "number" && now - armed.at < CONFIRM_WINDOW_MS);
}

/**
 * The same-field guard: a second insert into the field that just took one needs a
 * confirming press within 3 s. Answers whether this press may insert.
 */
export function passSameField(state: InsertGuardState, key: string, now: number): boolean {
  const last = state.lastInsert;
  if (last && last.key === key && now - last.at < SAME_FIELD_MEMORY_MS) {
    const pending = state.pendingSameField;
    if (pending && pending.key === key && now - pending.at < SAME_FIELD_CONFIRM_MS) {
      state.pendingSameField = null;
      return true;
    }
    state.pendingSameField = { key, at: now };
    return false;
  }
  state.pendingSameField = null;
  return true;
}
