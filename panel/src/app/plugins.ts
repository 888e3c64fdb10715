// The parts of the page that plug into the start sequence: message groups and
// the shortcut flow.
import { insertHandlers } from "../insert/handlers";
import { insertDepsOf, shortcutPress } from "../insert/flow";
import type { Handlers } from "../messages/map";
import type { PanelHooks } from "./bootstrap";

// Which patient the practice program shows would come from its window title; no
// program has a reader for that yet, so the note view's check stays "unknown".
const pagePatientHandlers: Handlers<"getPagePatientName"> = {
  getPagePatientName: () => ({ name: null }),
};

export const panelHooks: PanelHooks = {
  shortcutFlow: (services) => shortcutPress(insertDepsOf(services)),
  handlers: (services) => ({ ...insertHandlers(insertDepsOf(services)), ...pagePatientHandlers }),
};
