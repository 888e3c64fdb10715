// The parts of the page that plug into the start sequence: message groups and
// the shortcut flow.
import { insertHandlers } from "../insert/handlers";
import { insertDepsOf, shortcutPress } from "../insert/flow";
import type { PanelHooks } from "./bootstrap";

export const panelHooks: PanelHooks = {
  shortcutFlow: (services) => shortcutPress(insertDepsOf(services)),
  handlers: (services) => ({
    ...insertHandlers(insertDepsOf(services)),
  }),
};
