import "./styles/panel.css";
import "./styles/header.css";
import "./styles/settings.css";
import { startPanel } from "./app/start";

void startPanel(window);
