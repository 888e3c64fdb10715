import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PanelHooks, RunningPanel } from "../../src/app/bootstrap";
import { startPanel } from "../../src/app/start";
import type { HostWindow } from "../../src/bridge/select";
import type { CommandSetup, InMemoryBridge } from "../../src/bridge/test-double";
import { h } from "preact";
import { renderToString } from "preact-render-to-string";
import { STARTUP_LINES, StartupFrame } from "../../src/screens/StartupScreen";
import { pageStorage } from "../../src/storage/holder";
import { AUTH_KEY } from "../../src/storage/keys";
import { baseCommands as panelBaseCommands } from "../support/panel";

const FAILURE = "quorvel couldn't start. Quit it from the tray and open it again.";
const host = window as unknown as Window & HostWindow;
// The message function as seen by a test that also sends messages outside the page's map.
type AnySend = (message: { type: string }) => Promise<unknown>;

// A prod build with a saved session, whose test seam is off.
const baseCommands = (): Record<string, CommandSetup> => ({
  ...panelBaseCommands(),
  prefs_load: { result: { noteMode: "whole" } },
  session_get: { result: "saved-session" },
  restart_to_update: { result: false },
  test_result: { error: "The test seam is off in this build" },
});

let running: RunningPanel | null = null;

// The frame shows the panel screen to a signed-in user with a practice.
const signedIn = {
  getAuthState: () => ({
    signedIn: true, email: "vet@clinic.test", displayName: null, avatarUrl: null, practice: "personal", practices: [],
  }),
};

async function start(overrides: Record<string, CommandSetup> = {}, hooks: PanelHooks = {}) {
  host.__quorvelTestBridge = { commands: { ...baseCommands(), ...overrides } };
  running = await startPanel(window, {
    ...hooks,
    handlers: (services) => ({ ...signedIn, ...hooks.handlers?.(services) }),
  });
  await settle();
  return { panel: running, bridge: host.__quorvelTestBridge.bridge as InMemoryBridge };
}

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};
const root = () => document.getElementById("root")!;
const text = () => root().textContent ?? "";
const button = (label: string) =>
  [...root().querySelectorAll("button")].find((b) => b.textContent === label) as HTMLButtonElement;

beforeEach(() => {
  document.body.innerHTML = '<div id="root"></div>';
});
afterEach(() => {
  running?.stop();
  running = null;
  delete host.__quorvelTestBridge;
  vi.useRealTimers();
});

describe("start", () => {
  it("runs the start sequence in order and shows the frame", async () => {
    const { panel, bridge } = await start();
    expect(bridge.commandNames().slice(0, 4)).toEqual(["app_info", "prefs_load", "session_get", "hotkey_status"]);
    expect(await pageStorage().local.get()).toEqual({ noteMode: "whole", [AUTH_KEY]: "saved-session" });
    expect(panel?.services.state.hotkey.value?.combo).toBe("Ctrl+Shift+E");
    expect(document.querySelector('[aria-label="Search patients"]')).not.toBeNull();
  });

  it("draws the start-up screen before any answer, and the loading screen carries it on without a pause", async () => {
    let answerAppInfo!: (info: unknown) => void;
    const held = new Promise((resolve) => (answerAppInfo = resolve));
    host.__quorvelTestBridge = { commands: { ...baseCommands(), app_info: { answer: () => held } } };
    // The account state never loads: the frame stays on its loading screen.
    const starting = startPanel(window, { handlers: () => ({ getAuthState: () => new Promise(() => undefined) }) });
    const logoAndLine = () => [root().querySelector(".startup .brand")?.getAttribute("aria-label"), root().querySelector(".startup-line")?.textContent];
    expect(logoAndLine()).toEqual(["quorvel", STARTUP_LINES[0]]);
    expect(root().querySelector('[role="progressbar"]')).not.toBeNull();
    answerAppInfo({ version: "1.0.1", buildEnv: "prod", scheme: "quorvel" });
    running = await starting;
    expect(running).not.toBeNull();
    await settle();
    // Now the frame's own loading screen, at once rather than after its 150 ms pause.
    expect(root().querySelector(".progress-bar")).not.toBeNull();
    expect(logoAndLine()).toEqual(["quorvel", STARTUP_LINES[0]]);
  });

  it("takes over the start-up frame the document already shows, node for node", async () => {
    // What the build writes into index.html, so the frame paints before the script runs.
    const markup = renderToString(h(StartupFrame, null));
    document.body.innerHTML = `<div id="root">${markup}</div>`;
    const logo = root().querySelector(".startup .brand");
    const bar = root().querySelector(".progress-slider");
    host.__quorvelTestBridge = { commands: { ...baseCommands(), app_info: { answer: () => new Promise(() => undefined) } } };
    void startPanel(window);
    expect(root().innerHTML).toBe(markup);
    // The same nodes: their animations go on rather than start again.
    expect(root().querySelector(".startup .brand")).toBe(logo);
    expect(root().querySelector(".progress-slider")).toBe(bar);
  });

  it("routes the page's HTTP requests through the native side until stopped", async () => {
    const ownFetch = window.fetch;
    const { panel, bridge } = await start({
      http_fetch: { result: { status: 200, headers: { "content-type": "application/json" }, body: "[1]" } },
    });
    expect(panel!.services.http).toBe(window.fetch);
    const response = await window.fetch("https://api.example/api/v1/practices/me", {
      headers: { Accept: "application/json" },
    });
    expect(await response.json()).toEqual([1]);
    expect(bridge.callsOf("http_fetch")).toEqual([
      { method: "GET", url: "https://api.example/api/v1/practices/me", headers: { accept: "application/json" }, body: null },
    ]);
    panel!.stop();
    running = null;
    expect(window.fetch).toBe(ownFetch);
  });

  it("starts with an empty local area when prefs_load fails", async () => {
    const { panel } = await start({ prefs_load: { error: "settings.json is damaged" }, session_get: { error: "vault" } });
    expect(panel).not.toBeNull();
    expect(await pageStorage().local.get()).toEqual({});
    expect(document.querySelector('[aria-label="Search patients"]')).not.toBeNull();
  });

  it("a failing hotkey_status is ignored", async () => {
    const { panel } = await start({ hotkey_status: { error: "settings lock poisoned" } });
    expect(panel?.services.state.hotkey.value).toBeNull();
    expect(document.querySelector('[aria-label="Search patients"]')).not.toBeNull();
  });

  it.each([
    ["app_info fails", { app_info: { error: "boom" } }],
    ["app_info answers nothing usable", { app_info: { result: null } }],
  ])("%s: only the failure text shows", async (_name, overrides) => {
    const { panel } = await start(overrides);
    expect(panel).toBeNull();
    expect(root().innerHTML).toBe(FAILURE);
    expect(() => pageStorage()).toThrow("Storage is not configured");
  });

  it("without any native host only the failure text shows", async () => {
    expect(await startPanel(window)).toBeNull();
    expect(root().innerHTML).toBe(FAILURE);
  });

  it("without a root element nothing happens", async () => {
    document.body.innerHTML = "";
    host.__quorvelTestBridge = { commands: baseCommands() };
    expect(await startPanel(window)).toBeNull();
    expect(host.__quorvelTestBridge.bridge).toBeUndefined();
    expect(document.body.innerHTML).toBe("");
  });

  it("stop clears every subscription and the frame", async () => {
    const { panel, bridge } = await start({ app_info: { result: { version: "1", buildEnv: "dev", scheme: "quorvel" } } });
    const events = ["hotkey", "target-changed", "auth-callback", "open-settings", "hotkey-status", "update-status", "test-command"];
    expect(events.map((e) => bridge.listenerCount(e))).toEqual(events.map(() => 1));
    panel!.stop();
    running = null;
    expect(events.map((e) => bridge.listenerCount(e))).toEqual(events.map(() => 0));
    expect(root().innerHTML).toBe("");
  });
});

describe("events and banners", () => {
  it("a shortcut conflict shows the alert banner whose link opens Settings", async () => {
    const { bridge } = await start();
    bridge.emit("hotkey-status", { combo: "Ctrl+Alt+K", active: false, conflict: true, allowlist: [] });
    await settle();
    const alert = root().querySelector('[role="alert"]')!;
    expect(alert.textContent).toBe(
      "Another program uses Ctrl+Alt+K. Insert with the panel\u2019s buttons, or pick another shortcut. Change shortcut",
    );
    button("Change shortcut").click();
    await settle();
    expect(root().querySelector(".frame-main")!.hasAttribute("hidden")).toBe(true);
    expect(text()).toContain("Settings");
    expect(text()).toContain("Ctrl+Alt+K");
    (root().querySelector('[aria-label="Back"]') as HTMLButtonElement).click();
    await settle();
    expect(root().querySelector(".frame-main")!.hasAttribute("hidden")).toBe(false);
  });

  it("the focus moves to Settings when it opens and back to its opener after", async () => {
    const { bridge } = await start();
    bridge.emit("hotkey-status", { combo: "Ctrl+Alt+K", active: false, conflict: true, allowlist: [] });
    await settle();
    const opener = button("Change shortcut");
    opener.focus();
    opener.click();
    await settle();
    expect(document.activeElement?.textContent).toBe("Settings");
    expect(document.activeElement?.closest(".frame-settings")).not.toBeNull();
    (root().querySelector('[aria-label="Back"]') as HTMLButtonElement).click();
    await settle();
    expect(document.activeElement).toBe(opener);

    // Opened from outside the panel (the tray): back lands on the main screen's heading.
    opener.blur();
    bridge.emit("open-settings", null);
    await settle();
    (root().querySelector('[aria-label="Back"]') as HTMLButtonElement).click();
    await settle();
    expect(document.activeElement?.tagName).toBe("H1");
    expect(document.activeElement?.closest(".frame-main")).not.toBeNull();
  });

  it("an update that is ready shows its banner; Restart now calls restart_to_update", async () => {
    const { bridge } = await start({ restart_to_update: { error: "nothing to install" } });
    bridge.emit("update-status", { state: "downloading" });
    await settle();
    expect(text()).not.toContain("An update to quorvel is ready.");
    bridge.emit("update-status", { state: "ready", version: "1.0.2" });
    await settle();
    expect(text()).toContain("An update to quorvel is ready.");
    button("Restart now").click();
    await settle();
    expect(bridge.callsOf("restart_to_update")).toEqual([{}]);
  });

  it("a pending browser sign-in shows its banner; Cancel ends it; the callback resolves it", async () => {
    const { panel, bridge } = await start();
    const first = panel!.services.launcher.launch("https://auth.example/1").catch((e: Error) => e.message);
    await settle();
    expect(text()).toContain("Finish signing in in your browser, then come back here.");
    button("Cancel").click();
    expect(await first).toBe("Sign-in was cancelled");
    await settle();
    expect(text()).not.toContain("Finish signing in");

    const second = panel!.services.launcher.launch("https://auth.example/2");
    bridge.emit("auth-callback", "quorvel://auth/callback?code=xyz");
    expect(await second).toBe("quorvel://auth/callback?code=xyz");
    expect(bridge.callsOf("open_external")).toEqual([{ url: "https://auth.example/1" }, { url: "https://auth.example/2" }]);
  });

  it("open-settings opens Settings and target-changed keeps the last program", async () => {
    const { panel, bridge } = await start();
    const state = panel!.services.state;
    const target = (process: string | null) => ({ kind: "field", key: "k", windowKey: "1:x", hwnd: 1, process, remote: false, fieldName: null });
    bridge.emit("target-changed", target("Cornerstone.exe"));
    bridge.emit("target-changed", target(""));
    bridge.emit("target-changed", target(null));
    expect(state.lastProcess.value).toBe("Cornerstone.exe");
    expect(state.lastTarget.value?.process).toBeNull();
    bridge.emit("open-settings", null);
    expect(state.settingsOpen.value).toBe(true);
  });

  it("a hotkey press starts the shortcut flow and its failure is ignored", async () => {
    const flow = vi.fn(() => Promise.reject(new Error("no note")));
    const { bridge } = await start({}, { shortcutFlow: flow });
    bridge.emit("hotkey", null);
    bridge.emit("hotkey", null);
    await settle();
    expect(flow).toHaveBeenCalledTimes(2);
  });
});

describe("signing out and timers", () => {
  it("removing the session deletes it, clears the clipboard and the insert guard", async () => {
    const { panel, bridge } = await start();
    const guard = panel!.services.guard;
    guard.state.lastInsert = { key: "k", at: 1, sectionTitle: "Plan" };
    guard.state.confirmedWindows.add("1:x.exe");
    await pageStorage().local.remove(AUTH_KEY);
    await settle();
    expect(bridge.callsOf("session_delete")).toEqual([{}]);
    expect(bridge.callsOf("clear_clipboard")).toEqual([{}]);
    expect(guard.state.lastInsert).toBeNull();
    expect(guard.state.confirmedWindows.size).toBe(0);
  });

  it("writing other keys or a new session does not clear the clipboard", async () => {
    const { bridge } = await start();
    await pageStorage().local.set({ [AUTH_KEY]: "refreshed", hideInserted: true });
    await settle();
    expect(bridge.callsOf("clear_clipboard")).toEqual([]);
    expect(bridge.commandNames().slice(-2)).toEqual(["session_set", "prefs_save"]);
  });

  it("asks for a fresh token every 30 minutes until stopped", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const refresh = vi.fn(() => Promise.reject(new Error("offline")));
    const { panel } = await start({}, { refreshToken: refresh });
    vi.advanceTimersByTime(29 * 60 * 1000);
    expect(refresh).not.toHaveBeenCalled();
    vi.advanceTimersByTime(60 * 1000);
    vi.advanceTimersByTime(30 * 60 * 1000);
    expect(refresh).toHaveBeenCalledTimes(2);
    panel!.stop();
    running = null;
    vi.advanceTimersByTime(60 * 60 * 1000);
    expect(refresh).toHaveBeenCalledTimes(2);
  });
});

describe("messages", () => {
  it("answers the frame's messages, unknown types and native failures inside handlers", async () => {
    const { panel, bridge } = await start(
      { copy_text: { error: "Clipboard is busy" } },
      {
        handlers: (services) => ({
          copyNow: async () => {
            await services.native.copyText("x");
            return { ok: true };
          },
        }),
      },
    );
    const send = panel!.services.sendMessage as AnySend;
    expect(await send({ type: "getCommands" })).toEqual({ insertNext: "Ctrl+Shift+E" });
    bridge.emit("hotkey-status", { combo: "Ctrl+Shift+E", active: false, conflict: true, allowlist: [] });
    expect(await send({ type: "getCommands" })).toEqual({ insertNext: null });
    expect(await send({ type: "nope" })).toEqual({ error: "bad-request", message: "Unknown message: nope" });
    expect(await send({ type: "copyNow" })).toEqual({ error: "api", status: 0, message: "Clipboard is busy" });
    expect(await send({ type: "openShortcutSettings" })).toEqual({ ok: true });
    expect(panel!.services.state.settingsOpen.value).toBe(true);
    expect(await panel!.services.platform.copyText("x")).toBe(false);
  });

  it("a signed-out result reaches the current signed-out callback", async () => {
    const signedOut = vi.fn();
    const { panel } = await start({}, { handlers: () => ({ whoami: () => ({ error: "signed-out" }) }) });
    panel!.services.state.signedOut.value = signedOut;
    await (panel!.services.sendMessage as AnySend)({ type: "whoami" });
    expect(signedOut).toHaveBeenCalledTimes(1);
  });

  it("the demo build wraps the handler table; other builds do not", async () => {
    const wrapDemo = vi.fn((table) => ({ ...table, getCommands: () => ({ insertNext: "demo" }) }));
    const demo = await start({ app_info: { result: { version: "1", buildEnv: "demo", scheme: "quorvel" } } }, { wrapDemo });
    expect(await demo.panel!.services.sendMessage({ type: "getCommands" })).toEqual({ insertNext: "demo" });
    demo.panel!.stop();
    const prod = await start({}, { wrapDemo });
    expect(await prod.panel!.services.sendMessage({ type: "getCommands" })).toEqual({ insertNext: "Ctrl+Shift+E" });
    expect(wrapDemo).toHaveBeenCalledTimes(1);
  });
});

describe("test channel", () => {
  it("outside prod, answers each test command through test_result", async () => {
    const { bridge } = await start({
      app_info: { result: { version: "1", buildEnv: "dev", scheme: "quorvel" } },
      test_result: { result: null },
    });
    bridge.emit("test-command", { id: "t1", command: { type: "getCommands" } });
    bridge.emit("test-command", { id: "t2", command: { type: "nope" } });
    bridge.emit("test-command", { command: { type: "getCommands" } }); // no id: not answerable
    await settle();
    const answers = bridge.callsOf("test_result").sort((a, b) => String(a.id).localeCompare(String(b.id)));
    expect(answers).toEqual([
      { id: "t1", result: { insertNext: "Ctrl+Shift+E" } },
      { id: "t2", result: { error: "bad-request", message: "Unknown message: nope" } },
    ]);
  });

  it("the prod build does not listen for test commands", async () => {
    const { bridge } = await start();
    expect(bridge.listenerCount("test-command")).toBe(0);
    bridge.emit("test-command", { id: "t1", command: { type: "getCommands" } });
    await settle();
    expect(bridge.callsOf("test_result")).toEqual([]);
  });
});
