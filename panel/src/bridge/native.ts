// The typed wrapper over the native commands and events: one function per
// command, one subscription per event. Failures reject with a NativeError whose
// message is the native side's error string.
import type { Transport, Unsubscribe } from "./transport";
import type {
  AppInfo,
  BadgeTone,
  DockMode,
  HotkeyStatus,
  HttpRequest,
  HttpResponse,
  InsertOutcome,
  InsertRequest,
  NativeSettings,
  SignatureStatus,
  TargetRecord,
  TestCommand,
  UpdateStatus,
} from "./types";

export type Trigger = "hotkey" | "button";

export function createNative(transport: Transport) {
  const call = <T>(command: string, args: Record<string, unknown> = {}) =>
    transport.invoke(command, args) as Promise<T>;
  const on =
    <T>(event: string) =>
    (handler: (payload: T) => void): Unsubscribe =>
      transport.listen(event, (payload) => handler(payload as T));

  return {
    getTarget: (trigger: Trigger) => call<TargetRecord>("get_target", { trigger }),
    insert: (request: InsertRequest) => call<InsertOutcome>("insert", { request }),
    copyText: (text: string) => call<unknown>("copy_text", { text }),
    clearClipboard: () => call<unknown>("clear_clipboard"),
    showBadge: (text: string, tone: BadgeTone) => call<unknown>("show_badge", { text, tone }),
    windowTitle: (hwnd: number) => call<unknown>("window_title", { hwnd }),
    sessionGet: () => call<string | null>("session_get"),
    sessionSet: (value: string) => call<null>("session_set", { value }),
    sessionDelete: () => call<null>("session_delete"),
    prefsLoad: () => call<Record<string, unknown>>("prefs_load"),
    prefsSave: (prefs: Record<string, unknown>) => call<null>("prefs_save", { prefs }),
    openExternal: (url: string) => call<null>("open_external", { url }),
    setHotkey: (combo: string) => call<HotkeyStatus>("set_hotkey", { combo }),
    setAllowlist: (executables: string[]) => call<HotkeyStatus>("set_allowlist", { executables }),
    hotkeyStatus: () => call<HotkeyStatus>("hotkey_status"),
    setPanelActivatable: (activatable: boolean) =>
      call<unknown>("set_panel_activatable", { activatable }),
    setDock: (mode: DockMode) => call<unknown>("set_dock", { mode }),
    setAutostart: (enabled: boolean) => call<boolean>("set_autostart", { enabled }),
    setTray: (enabled: boolean) => call<null>("set_tray", { enabled }),
    getSettings: () => call<NativeSettings>("get_settings"),
    appInfo: () => call<AppInfo>("app_info"),
    signature: () => call<SignatureStatus>("signature"),
    checkForUpdate: () => call<UpdateStatus>("check_for_update"),
    restartToUpdate: () => call<boolean>("restart_to_update"),
    showPanel: () => call<null>("show_panel"),
    testResult: (id: string, result: unknown) => call<never>("test_result", { id, result }),
    /** The page's HTTP route: one request made by the native side. */
    httpFetch: (request: HttpRequest) => call<HttpResponse>("http_fetch", { ...request }),

    onHotkey: on<unknown>("hotkey"),
    onTargetChanged: on<TargetRecord>("target-changed"),
    onAuthCallback: on<string>("auth-callback"),
    onOpenSettings: on<null>("open-settings"),
    onHotkeyStatus: on<HotkeyStatus>("hotkey-status"),
    onUpdateStatus: on<UpdateStatus>("update-status"),
    onTestCommand: on<TestCommand>("test-command"),
  };
}

export type Native = ReturnType<typeof createNative>;
