// The handler table of this build. Groups of messages plug in here as the page
// grows; a message without a handler answers "Unknown message: <type>".
import type { HandlerTable } from "../messages/dispatcher";
import type { Handlers } from "../messages/map";
import { cursorHandlers } from "../notes/cursor-handlers";
import type { CursorQueue } from "../notes/cursor-queue";
import { chordOf, type AppState } from "./state";

export function frameHandlers(state: AppState): Handlers<"getCommands" | "openShortcutSettings"> {
  return {
    getCommands: () => ({ insertNext: chordOf(state.hotkey.value) }),
    openShortcutSettings: () => {
      state.settingsOpen.value = true;
      return { ok: true as const };
    },
  };
}

export function buildHandlerTable(
  state: AppState,
  cursorQueue: CursorQueue,
  more: HandlerTable = {},
): HandlerTable {
  return { ...frameHandlers(state), ...cursorHandlers(cursorQueue), ...more };
}
