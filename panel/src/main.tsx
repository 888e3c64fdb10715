import "./styles/panel.css";
import "./styles/header.css";
import "./styles/settings.css";
import { startPanel } from "./app/start";
import { wrapDemo } from "./demo/handlers";

void startPanel(window, { wrapDemo });
