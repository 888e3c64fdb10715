// What the bootstrap builds once and hands to handlers and screens.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import type { SignInLauncher } from "../account/launcher";
import type { Native } from "../bridge/native";
import type { DesktopName } from "../bridge/select";
import type { AppInfo } from "../bridge/types";
import type { FetchFunction } from "../bridge/http";
import type { PageConfig } from "../config";
import type { InsertGuard } from "../insert/guard";
import type { SendMessage } from "../messages/map";
import type { CursorQueue } from "../notes/cursor-queue";
import type { PageStorage } from "../storage/storage";
import type { AppState } from "./state";

/** The platform object screens use besides messages. */
export interface Platform {
  /** The operating system the program runs on; the screens name it where it matters. */
  desktop: DesktopName;
  /** Puts text on the clipboard; false when the native side refused. */
  copyText(text: string): Promise<boolean>;
}

export interface PanelServices {
  config: PageConfig;
  appInfo: AppInfo;
  native: Native;
  storage: PageStorage;
  /** The page's HTTP route (through the native side). */
  http: FetchFunction;
  launcher: SignInLauncher;
  guard: InsertGuard;
  cursorQueue: CursorQueue;
  state: AppState;
  sendMessage: SendMessage;
  platform: Platform;
}

export const ServicesContext = createContext<PanelServices | null>(null);

export function useServices(): PanelServices {
  const services = useContext(ServicesContext);
  if (!services) throw new Error("The panel's services are not provided");
  return services;
}
