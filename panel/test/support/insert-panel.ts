// Starts the whole page on the in-memory bridge, with the page's own plug-ins,
// for tests that drive it through events and messages.
import { vi } from "vitest";
import type { RunningPanel } from "../../src/app/bootstrap";
import { panelHooks } from "../../src/app/plugins";
import { startPanel } from "../../src/app/start";
import type { HandlerTable } from "../../src/messages/dispatcher";
import type { HostWindow } from "../../src/bridge/select";
import type { CommandSetup, InMemoryBridge } from "../../src/bridge/test-double";
import { pageStorage } from "../../src/storage/holder";
import { NOTE_CURSOR_KEY } from "../../src/storage/keys";
import { baseCommands as panelBaseCommands } from "./panel";

const host = window as unknown as Window & HostWindow;

export const COMBO = "Ctrl+Shift+E";

/** The component tests' commands, for a signed-in test build that shows badges and copies. */
export const baseCommands = (): Record<string, CommandSetup> => ({
  ...panelBaseCommands(),
  app_info: { result: { version: "1.0.1", buildEnv: "test", scheme: "quorvel" } },
  session_get: { result: "saved-session" },
  hotkey_status: { result: { combo: COMBO, active: true, conflict: false, allowlist: [] } },
  show_badge: { result: null },
  show_panel: { result: null },
  copy_text: { result: true },
});

export interface TestPanel {
  panel: RunningPanel;
  bridge: InMemoryBridge;
  send(message: Record<string, unknown>): Promise<unknown>;
  /** Waits until every queued cursor step (a shortcut press included) has finished. */
  drain(): Promise<void>;
  cursor(): Promise<Record<string, unknown> | undefined>;
  badges(): [text: string, tone: string][];
  stop(): void;
}

let running: RunningPanel | null = null;

export async function startTestPanel(
  overrides: Record<string, CommandSetup> = {},
  /** Stand-ins for message groups another part of the page answers. */
  extraHandlers: HandlerTable = {},
): Promise<TestPanel> {
  document.body.innerHTML = '<div id="root"></div>';
  host.__quorvelTestBridge = { commands: { ...baseCommands(), ...overrides } };
  running = await startPanel(window, {
    ...panelHooks,
    handlers: (services) => ({ ...panelHooks.handlers?.(services), ...extraHandlers }),
  });
  if (!running) throw new Error("the page did not start");
  const panel = running;
  const bridge = host.__quorvelTestBridge.bridge as InMemoryBridge;
  const drain = async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await panel.services.cursorQueue.run(() => ({ value: null }));
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  await drain();
  return {
    panel,
    bridge,
    send: (message) => panel.send(message),
    drain,
    cursor: async () =>
      (await pageStorage().session.get(NOTE_CURSOR_KEY))[NOTE_CURSOR_KEY] as Record<string, unknown> | undefined,
    badges: () => bridge.callsOf("show_badge").map((args) => [args.text as string, args.tone as string]),
    stop: () => stopTestPanel(),
  };
}

export function stopTestPanel(): void {
  running?.stop();
  running = null;
  delete host.__quorvelTestBridge;
  vi.useRealTimers();
}

export const fieldTarget = (key = "field-1", hwnd = 100, process = "Cornerstone.exe") => ({
  kind: "field",
  key,
  windowKey: `${hwnd}:${process}`,
  hwnd,
  process,
  remote: false,
  fieldName: "Notes",
});

export const opaqueTarget = (hwnd = 300, remote = false) => ({
  kind: "opaque",
  key: `opaque-${hwnd}`,
  windowKey: `${hwnd}:mstsc.exe`,
  hwnd,
  process: "mstsc.exe",
  remote,
  fieldName: null,
});

export const noneTarget = (reason = "no-field") => ({
  kind: "none",
  reason,
  key: "",
  windowKey: "",
  hwnd: 0,
  process: null,
  remote: false,
  fieldName: null,
});

/** A three-section note whose first section is in and whose next is Plan. */
export const planCursor = (patientName: string | null = null) => ({
  noteId: "note-1",
  transcriptionId: "11111111-2222-3333-4444-555555555555",
  patientName,
  sections: [
    { id: "subjective", title: "Subjective", text: "Limping.", state: "done" },
    { id: "plan", title: "Plan", text: "Rest.", state: "pending" },
    { id: "__discharge", title: "Discharge", text: "Call us.", state: "pending" },
  ],
  nextIndex: 1,
});
