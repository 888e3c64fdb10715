// The page's storage: a persisted `local` area and a memory-only `session` area
// sharing one list of change listeners.
import { createFifo } from "../util/fifo";
import {
  MemoryArea,
  type AreaName,
  type Persist,
  type StorageArea,
  type StorageChanges,
} from "./area";
import { AUTH_KEY, CODE_VERIFIER_KEY } from "./keys";

export type ChangeListener = (changes: StorageChanges, area: AreaName) => void;

export interface PageStorage {
  local: StorageArea;
  session: StorageArea;
  addListener(listener: ChangeListener): void;
  removeListener(listener: ChangeListener): void;
}

/** The native commands the `local` area is persisted through. */
export interface PersistenceCommands {
  sessionSet(value: string): Promise<unknown>;
  sessionDelete(): Promise<unknown>;
  prefsSave(prefs: Record<string, unknown>): Promise<unknown>;
}

export function createPageStorage(
  native: PersistenceCommands,
  initialLocal: Record<string, unknown> = {},
): PageStorage {
  const listeners: ChangeListener[] = [];
  const announce = (changes: StorageChanges, area: AreaName) => {
    // Later in the same turn: the write that caused it has finished by then.
    queueMicrotask(() => {
      for (const listener of [...listeners]) {
        try {
          listener(JSON.parse(JSON.stringify(changes)) as StorageChanges, area);
        } catch (error) {
          setTimeout(() => {
            throw error;
          });
        }
      }
    });
  };
  return {
    local: new MemoryArea("local", announce, createLocalPersistence(native), initialLocal),
    session: new MemoryArea("session", announce),
    addListener(listener) {
      if (!listeners.includes(listener)) listeners.push(listener);
    },
    removeListener(listener) {
      const index = listeners.indexOf(listener);
      if (index >= 0) listeners.splice(index, 1);
    },
  };
}

/** Keys of the `local` area that never go into the preferences file. */
function isPreference(key: string): boolean {
  return key !== AUTH_KEY && key !== CODE_VERIFIER_KEY;
}

/**
 * The sign-in session goes to the vault, every other key except the code verifier
 * to the preferences file; all saves run on one chain so they reach the native side
 * in order and never overlap. A failing save fails its own write only.
 */
export function createLocalPersistence(native: PersistenceCommands): Persist {
  const chain = createFifo();
  return async (changedKeys, area) => {
    const saves: Promise<unknown>[] = [];
    const values = area.snapshot();
    if (changedKeys.includes(AUTH_KEY)) {
      const value = values[AUTH_KEY];
      saves.push(
        chain.run(() =>
          typeof value === "string" ? native.sessionSet(value) : native.sessionDelete(),
        ),
      );
    }
    if (changedKeys.some(isPreference)) {
      const prefs: Record<string, unknown> = {};
      for (const [key, value] of Object.entries(values)) if (isPreference(key)) prefs[key] = value;
      saves.push(chain.run(() => native.prefsSave(prefs)));
    }
    const outcomes = await Promise.allSettled(saves);
    for (const outcome of outcomes) if (outcome.status === "rejected") throw outcome.reason;
  };
}

/** Builds the storage from the saved preferences and the saved sign-in session. */
export async function loadPageStorage(
  native: PersistenceCommands & {
    prefsLoad(): Promise<unknown>;
    sessionGet(): Promise<unknown>;
  },
): Promise<PageStorage> {
  // A failure of either counts as nothing saved: the page must still start.
  const [prefs, session] = await Promise.all([
    native.prefsLoad().catch(() => ({})),
    native.sessionGet().catch(() => null),
  ]);
  const local: Record<string, unknown> = {};
  if (typeof prefs === "object" && prefs !== null && !Array.isArray(prefs)) {
    for (const [key, value] of Object.entries(prefs)) if (isPreference(key)) local[key] = value;
  }
  if (typeof session === "string") local[AUTH_KEY] = session;
  return createPageStorage(native, local);
}
