import "./styles/panel.css";
import { panelHooks } from "./app/plugins";
import { startPanel } from "./app/start";

void startPanel(window, panelHooks);
