// Entry of the page: picks the host, runs the bootstrap, and shows the one
// failure text when anything in it fails.
import { h, render } from "preact";
import { selectTransport, type HostWindow } from "../bridge/select";
import { StartupFrame } from "../screens/StartupScreen";
import { bootstrap, type PanelHooks, type RunningPanel } from "./bootstrap";

export const START_FAILURE = "quorvel couldn't start. Quit it from the tray and open it again.";

export async function startPanel(win: Window, hooks: PanelHooks = {}): Promise<RunningPanel | null> {
  const root = win.document.getElementById("root");
  if (!root) return null;
  // Drawn before the first command: the native answers only fill the frame in.
  render(h(StartupFrame, null), root);
  try {
    const transport = selectTransport(win as Window & HostWindow);
    if (!transport) throw new Error("No native host is present");
    return await bootstrap(transport, root, win, hooks);
  } catch {
    render(null, root);
    root.textContent = START_FAILURE;
    return null;
  }
}
