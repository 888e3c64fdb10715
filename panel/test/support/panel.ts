// Starts the whole page on the in-memory bridge for component tests, and the
// small DOM helpers those tests share.
import type { PanelHooks, RunningPanel } from "../../src/app/bootstrap";
import { startPanel } from "../../src/app/start";
import type { DesktopName, HostWindow } from "../../src/bridge/select";
import type { CommandSetup, InMemoryBridge } from "../../src/bridge/test-double";

const host = window as unknown as Window & HostWindow;

export const baseCommands = (): Record<string, CommandSetup> => ({
  app_info: { result: { version: "1.0.1", buildEnv: "prod", scheme: "quorvel" } },
  prefs_load: { result: {} },
  session_get: { result: null },
  hotkey_status: { result: { combo: "Ctrl+Shift+E", active: true, conflict: false, allowlist: [] } },
  session_set: { result: null },
  session_delete: { result: null },
  prefs_save: { result: null },
  clear_clipboard: { result: null },
  open_external: { result: null },
  set_panel_activatable: { result: null },
  get_settings: { result: { dock: "floating", autostart: true, tray: true } },
  signature: { result: { state: "signed", publisher: "Example Vet Software", thumbprint: "0123456789ABCDEF0123456789ABCDEF01234567" } },
  test_result: { result: null },
});

export interface StartedPanel {
  panel: RunningPanel;
  bridge: InMemoryBridge;
}

let running: RunningPanel | null = null;

export async function startTestPanel(
  overrides: Record<string, CommandSetup> = {},
  hooks: PanelHooks = {},
  desktop: DesktopName = "Windows",
): Promise<StartedPanel> {
  document.body.innerHTML = '<div id="root"></div>';
  host.__quorvelTestBridge = { commands: { ...baseCommands(), ...overrides }, desktop };
  running = await startPanel(window, hooks);
  if (!running) throw new Error("the panel did not start");
  await settle();
  return { panel: running, bridge: host.__quorvelTestBridge.bridge as InMemoryBridge };
}

export function stopTestPanel(): void {
  running?.stop();
  running = null;
  delete host.__quorvelTestBridge;
}

/** Lets answered promises and the re-renders they cause run. */
export async function settle(rounds = 3): Promise<void> {
  for (let round = 0; round < rounds; round++) await new Promise((resolve) => setTimeout(resolve, 0));
}

export const root = () => document.getElementById("root")!;
export const text = (element: Element = root()) => element.textContent ?? "";

/** The button whose accessible text (aria-label, else content) is exactly `label`. */
export function button(label: string, within: Element = root()): HTMLButtonElement {
  const found = [...within.querySelectorAll("button")].find(
    (candidate) => (candidate.getAttribute("aria-label") ?? candidate.textContent) === label,
  );
  if (!found) throw new Error(`no button "${label}" in: ${text(within)}`);
  return found;
}

export function queryButton(label: string, within: Element = root()): HTMLButtonElement | undefined {
  return [...within.querySelectorAll("button")].find(
    (candidate) => (candidate.getAttribute("aria-label") ?? candidate.textContent) === label,
  );
}

export function press(init: KeyboardEventInit, target: EventTarget = document.activeElement ?? document.body): void {
  target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
}
