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
