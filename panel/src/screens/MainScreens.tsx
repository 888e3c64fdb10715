// The main screens' slot: the screen follows the account state (sign-in, finish
// setup, practice picker, the panel), with loading and error screens at start.
import { useEffect, useRef, useState } from "preact/hooks";
import { useServices } from "../app/services";
import { Banners } from "./Banners";
import { ErrorScreen } from "./ErrorScreen";
import { PanelScreen } from "./PanelScreen";
import { PracticePicker } from "./PracticePicker";
import { SetupScreen } from "./SetupScreen";
import { SignInScreen } from "./SignInScreen";
import { prefersReducedMotion } from "./common/motion";
import { StartupScreen } from "./StartupScreen";
import { useShell } from "./shell";
import { OFFLINE_TOAST } from "./account-controller";

export const STARTUP_FADE_MS = 420;

export function MainScreens() {
  const shell = useShell();
  const { account } = shell;
  const screen = account.screen.value;
  const state = account.account.value;
  const fading = useStartupFade(screen === "loading");

  useEffect(() => {
    void account.start();
  }, []);
  useConnectivityToasts();
  useFocusChecks();

  let body;
  if (screen === "panel") {
    body = <PanelScreen key={state?.practice ?? ""} />;
  } else {
    let content;
    if (screen === "loading") content = <StartupScreen />;
    else if (screen === "error") content = <ErrorScreen text={account.loadError.value} onRetry={() => void account.start()} />;
    else if (screen === "sign-in") content = <SignInScreen />;
    else if (screen === "setup") content = <SetupScreen />;
    else content = state && <PracticePicker state={state} />;
    body = (
      <div class="screen">
        <Banners />
        <main class="screen-body account-body">{content}</main>
      </div>
    );
  }
  return (
    <>
      {body}
      {fading && (
        <div class="startup-fade" aria-hidden="true">
          <StartupScreen still />
        </div>
      )}
    </>
  );
}

/** The first time the loading screen gives way, a copy of it fades out on top. */
function useStartupFade(loading: boolean): boolean {
  const [fading, setFading] = useState(false);
  const done = useRef(false);
  useEffect(() => {
    if (loading || done.current) return;
    done.current = true;
    if (prefersReducedMotion()) return;
    setFading(true);
    const timer = setTimeout(() => setFading(false), STARTUP_FADE_MS);
    return () => clearTimeout(timer);
  }, [loading]);
  return fading;
}

function useConnectivityToasts() {
  const { toasts } = useShell();
  useEffect(() => {
    let offlineToast: ReturnType<typeof toasts.show> | null = null;
    const offline = () => {
      offlineToast = toasts.show(OFFLINE_TOAST);
    };
    const online = () => {
      if (offlineToast) toasts.dismiss(offlineToast);
      offlineToast = null;
    };
    window.addEventListener("offline", offline);
    window.addEventListener("online", online);
    return () => {
      window.removeEventListener("offline", offline);
      window.removeEventListener("online", online);
    };
  }, []);
}

/** While signed in, focus or visibility asks for the shortcut again, and re-checks a pending setup. */
function useFocusChecks() {
  const { account } = useShell();
  const { state } = useServices();
  useEffect(() => {
    const check = () => {
      if (document.visibilityState === "hidden") return;
      const current = account.account.value;
      if (!current?.signedIn) return;
      void account.refreshCommands();
      if (current.needsSetup === true) void account.revalidate();
    };
    window.addEventListener("focus", check);
    document.addEventListener("visibilitychange", check);
    return () => {
      window.removeEventListener("focus", check);
      document.removeEventListener("visibilitychange", check);
    };
  }, [state]);
}
