import "./styles/panel.css";
import "./styles/header.css";
import "./styles/settings.css";
import "./styles/loading.css";
import "./styles/notes-list.css";
import "./styles/note-view.css";
import { panelHooks } from "./app/plugins";
import { startPanel } from "./app/start";
import { wrapDemo } from "./demo/handlers";

void startPanel(window, { ...panelHooks, wrapDemo });
