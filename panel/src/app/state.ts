// The app state the bootstrap owns and the screens observe.
import { signal, type Signal } from "@preact/signals";
import type { HotkeyStatus, TargetRecord, UpdateStatus } from "../bridge/types";

export interface AppState {
  hotkey: Signal<HotkeyStatus | null>;
  update: Signal<UpdateStatus>;
  settingsOpen: Signal<boolean>;
  lastProcess: Signal<string | null>;
  /** The last `target-changed` payload, for the patient check of the note view. */
  lastTarget: Signal<TargetRecord | null>;
  /** Whether a browser sign-in is waiting for its callback. */
  signInPending: Signal<boolean>;
  /** Called when any message answers "signed-out"; the sign-in screens set it. */
  signedOut: Signal<(() => void) | null>;
}

export function createAppState(): AppState {
  return {
    hotkey: signal(null),
    update: signal({ state: "idle" }),
    settingsOpen: signal(false),
    lastProcess: signal(null),
    lastTarget: signal(null),
    signInPending: signal(false),
    signedOut: signal(null),
  };
}

/** The shortcut shown in messages: set and not held by another program, else none. */
export function chordOf(status: HotkeyStatus | null): string | null {
  if (!status || status.conflict || typeof status.combo !== "string" || status.combo === "") return null;
  return status.combo;
}
