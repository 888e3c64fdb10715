import "./styles/panel.css";
import { startPanel } from "./app/start";

void startPanel(window);
