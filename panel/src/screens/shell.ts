// What the frame gives every main screen besides messages: the account
// controller, the toasts and the progress bar's request tracking.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import type { PanelServices } from "../app/services";
import { createAccountController, type AccountController } from "./account-controller";
import { createProgress, type Progress } from "./progress";
import { createToasts, type Toasts } from "./toasts";

export interface Shell {
  account: AccountController;
  toasts: Toasts;
  progress: Progress;
  /** Where the start-up screen's rotating line stands; kept between showings. */
  startupLine: { index: number };
}

export function createShell(services: PanelServices): Shell {
  const toasts = createToasts();
  const progress = createProgress();
  const account = createAccountController(services.sendMessage, toasts, progress);
  services.state.signedOut.value = () => account.signedOut();
  return { account, toasts, progress, startupLine: { index: 0 } };
}

export const ShellContext = createContext<Shell | null>(null);

export function useShell(): Shell {
  const shell = useContext(ShellContext);
  if (!shell) throw new Error("The panel's shell is not provided");
  return shell;
}
