import "./styles/panel.css";
import "./styles/loading.css";
import "./styles/notes-list.css";
import "./styles/note-view.css";
import { panelHooks } from "./app/plugins";
import { startPanel } from "./app/start";

void startPanel(window, panelHooks);
