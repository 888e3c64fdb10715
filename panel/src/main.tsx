import "./styles/panel.css";
import "./styles/controls.css";
import "./styles/header.css";
import "./styles/settings.css";
import "./styles/loading.css";
import "./styles/notes-list.css";
import "./styles/note-view.css";
import "./styles/feedback.css";
import "./styles/account.css";
import { pageHooks } from "./app/page-hooks";
import { startPanel } from "./app/start";

void startPanel(window, pageHooks);
