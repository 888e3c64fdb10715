// The start sequence: everything the page needs, in order, before the frame shows.
import { h, render } from "preact";
import { createSignInLauncher } from "../account/launcher";
import { createRoutedFetch } from "../bridge/http";
import { createNative, type Native } from "../bridge/native";
import { hostDesktop, type HostWindow } from "../bridge/select";
import type { Transport, Unsubscribe } from "../bridge/transport";
import { isHotkeyStatus, isUpdateStatus, type AppInfo } from "../bridge/types";
import { config } from "../config";
import { createInsertGuard } from "../insert/guard";
import { createDispatcher, type HandlerTable, type Send } from "../messages/dispatcher";
import type { MessageOf, MessageType } from "../messages/map";
import { createMessenger } from "../messages/messenger";
import { createCursorQueue } from "../notes/cursor-queue";
import { configureStorage } from "../storage/holder";
import { AUTH_KEY } from "../storage/keys";
import { loadPageStorage } from "../storage/storage";
import { PanelApp } from "../screens/PanelApp";
import { isRecord } from "../util/record";
import { installActivation } from "./activation";
import { buildHandlerTable } from "./handlers";
import { installLinkHandling } from "./links";
import type { PanelServices } from "./services";
import { createAppState } from "./state";
import { openTestChannel } from "./test-channel";

export const TOKEN_REFRESH_INTERVAL_MS = 30 * 60 * 1000;

/** Pieces that later parts of the page plug in; each is optional until it exists. */
export interface PanelHooks {
  /** The shortcut flow of the insert flow, started by every `hotkey` event. */
  shortcutFlow?: (services: PanelServices) => Promise<unknown>;
  /** Asks the sign-in for a fresh access token; run every 30 minutes. */
  refreshToken?: (services: PanelServices) => Promise<unknown>;
  /** More message groups (account, notes data, insert, note view). */
  handlers?: (services: PanelServices) => HandlerTable;
  /** The demo build's wrapper around the handler table. */
  wrapDemo?: (table: HandlerTable, services: PanelServices) => HandlerTable;
}

export interface RunningPanel {
  services: PanelServices;
  send: Send;
  stop(): void;
}

export async function bootstrap(
  transport: Transport,
  root: HTMLElement,
  win: Window,
  hooks: PanelHooks = {},
): Promise<RunningPanel> {
  const native = createNative(transport);
  const cleanups: Unsubscribe[] = [];
  const stop = () => {
    for (const cleanup of cleanups.splice(0).reverse()) cleanup();
  };
  try {
    // Asked together: neither answer depends on the other.
    const [info, storage] = await Promise.all([native.appInfo(), loadPageStorage(native)]);
    const appInfo = checkAppInfo(info);
    configureStorage(storage);
    cleanups.push(() => configureStorage(null));

    // The web view itself may connect nowhere: every request goes through the native side.
    const http = createRoutedFetch(native);
    const ownFetch = win.fetch;
    win.fetch = http;
    cleanups.push(() => (win.fetch = ownFetch));

    const state = createAppState();
    const launcher = createSignInLauncher(appInfo.scheme, native.openExternal);
    cleanups.push(launcher.subscribe(() => (state.signInPending.value = launcher.pending)));

    const guard = createInsertGuard();
    const cursorQueue = createCursorQueue(() => storage.session);
    const services: PanelServices = {
      config,
      appInfo,
      native,
      storage,
      http,
      launcher,
      guard,
      cursorQueue,
      state,
      sendMessage: <T extends MessageType>(message: MessageOf<T>) => messenger(message),
      platform: {
        desktop: hostDesktop(win as Window & HostWindow),
        // copy_text answers false when the clipboard could not be written: not copied.
        copyText: (text) => native.copyText(text).then((placed) => placed !== false, () => false),
      },
    };

    let table = buildHandlerTable(state, cursorQueue, hooks.handlers?.(services));
    if (appInfo.buildEnv === "demo" && hooks.wrapDemo) table = hooks.wrapDemo(table, services);
    const send = createDispatcher(table);
    const messenger = createMessenger(send, () => state.signedOut.value);

    cleanups.push(...subscribeEvents(native, services, hooks));

    native
      .hotkeyStatus()
      .then((status) => {
        if (isHotkeyStatus(status)) state.hotkey.value = status;
      })
      .catch(() => undefined);

    const onStorageChange: Parameters<typeof storage.addListener>[0] = (changes, area) => {
      const auth = changes[AUTH_KEY];
      if (area !== "local" || !auth || !("oldValue" in auth) || "newValue" in auth) return;
      // Signed out: nothing of the last account may stay on the clipboard or in the guards.
      guard.clear();
      native.clearClipboard().catch(() => undefined);
    };
    storage.addListener(onStorageChange);
    cleanups.push(() => storage.removeListener(onStorageChange));

    const timer = setInterval(() => {
      ignoreFailure(() => hooks.refreshToken?.(services));
    }, TOKEN_REFRESH_INTERVAL_MS);
    cleanups.push(() => clearInterval(timer));

    if (appInfo.buildEnv !== "prod") cleanups.push(openTestChannel(native, send));

    cleanups.push(installLinkHandling(win, native.openExternal));
    cleanups.push(installActivation(win, native.setPanelActivatable));
    render(h(PanelApp, { services }), root);
    cleanups.push(() => render(null, root));

    return { services, send, stop };
  } catch (error) {
    stop();
    throw error;
  }
}

function subscribeEvents(native: Native, services: PanelServices, hooks: PanelHooks): Unsubscribe[] {
  const { state, launcher } = services;
  return [
    native.onHotkey(() => ignoreFailure(() => hooks.shortcutFlow?.(services))),
    native.onTargetChanged((target) => {
      state.lastTarget.value = target ?? null;
      const process = target?.process;
      if (typeof process === "string" && process !== "" && process !== state.lastProcess.value) {
        state.lastProcess.value = process;
      }
    }),
    native.onAuthCallback((url) => {
      if (typeof url === "string") launcher.handleCallback(url);
    }),
    native.onOpenSettings(() => {
      state.settingsOpen.value = true;
    }),
    native.onHotkeyStatus((status) => {
      if (isHotkeyStatus(status)) state.hotkey.value = status;
    }),
    native.onUpdateStatus((status) => {
      if (isUpdateStatus(status)) state.update.value = status;
    }),
  ];
}

function checkAppInfo(info: unknown): AppInfo {
  if (
    !isRecord(info) ||
    typeof info.scheme !== "string" ||
    typeof info.buildEnv !== "string" ||
    typeof info.version !== "string"
  ) {
    throw new Error("app_info answered without version, buildEnv and scheme");
  }
  return { version: info.version, buildEnv: info.buildEnv, scheme: info.scheme };
}

/** Runs a fire-and-forget task; neither a throw nor a rejection escapes. */
function ignoreFailure(task: () => Promise<unknown> | undefined): void {
  try {
    task()?.catch(() => undefined);
  } catch {
    // nobody waits for it
  }
}
