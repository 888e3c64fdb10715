import { describe, expect, it, vi } from "vitest";
import { createWebKitTransport, createWebView2Transport } from "../../src/bridge/hosts";
import { createNative } from "../../src/bridge/native";
import { hostDesktop, selectTransport, type HostWindow } from "../../src/bridge/select";
import { InMemoryBridge } from "../../src/bridge/test-double";
import { NativeError } from "../../src/bridge/transport";
import { JsonMessageTransport } from "../../src/bridge/json-transport";

function fakeWebKitWindow() {
  const posted: string[] = [];
  const win: HostWindow = {
    webkit: { messageHandlers: { quorvel: { postMessage: (message: unknown) => posted.push(message as string) } } },
  };
  return { win, posted };
}

function fakeWebView2Window() {
  const posted: unknown[] = [];
  let listener: ((event: { data: unknown }) => void) | null = null;
  const win: HostWindow = {
    chrome: {
      webview: {
        postMessage: (message: unknown) => posted.push(message),
        addEventListener: (_type, handler) => (listener = handler),
      },
    },
  };
  return { win, posted, deliver: (data: unknown) => listener?.({ data }) };
}

describe("Linux host transport", () => {
  it("posts {id, cmd, args} as JSON text and settles from __quorvel.receive", async () => {
    const { win, posted } = fakeWebKitWindow();
    const transport = createWebKitTransport(win);
    const first = transport.invoke("hotkey_status", {});
    const second = transport.invoke("open_external", { url: "http://x" });
    expect(posted.map((text) => JSON.parse(text))).toEqual([
      { id: 1, cmd: "hotkey_status", args: {} },
      { id: 2, cmd: "open_external", args: { url: "http://x" } },
    ]);
    // Answers may come in any order, as text or as a parsed object.
    win.__quorvel!.receive('{"id":2,"err":"Only https links open from quorvel"}');
    win.__quorvel!.receive({ id: 1, ok: { combo: "Ctrl+Shift+E" } });
    await expect(first).resolves.toEqual({ combo: "Ctrl+Shift+E" });
    const failure = await second.catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(NativeError);
    expect(failure).toMatchObject({ command: "open_external", message: "Only https links open from quorvel" });
  });

  it("delivers events to every listener until it unsubscribes", () => {
    const { win } = fakeWebKitWindow();
    const transport = createWebKitTransport(win);
    const a = vi.fn();
    const b = vi.fn();
    const stopA = transport.listen("hotkey-status", a);
    transport.listen("hotkey-status", b);
    win.__quorvel!.receive('{"event":"hotkey-status","payload":{"combo":"Ctrl+Q"}}');
    stopA();
    win.__quorvel!.receive({ event: "hotkey-status", payload: { combo: "Ctrl+W" } });
    win.__quorvel!.receive({ event: "open-settings" });
    expect(a.mock.calls).toEqual([[{ combo: "Ctrl+Q" }]]);
    expect(b.mock.calls).toEqual([[{ combo: "Ctrl+Q" }], [{ combo: "Ctrl+W" }]]);
  });

  it("ignores junk and answers for unknown ids; an answer without result is an error", async () => {
    const transport = new JsonMessageTransport(() => undefined);
    const call = transport.invoke("app_info", {});
    for (const junk of ["not json", "null", "[1]", '{"id":99,"ok":1}', { id: "1", ok: 1 }]) {
      expect(() => transport.receive(junk)).not.toThrow();
    }
    transport.receive({ id: 1 });
    await expect(call).rejects.toThrow("The host answered without a result");
  });

  it("an error without an id fails the calls that were waiting instead of leaving them hanging", async () => {
    const transport = new JsonMessageTransport(() => undefined);
    const first = transport.invoke("prefs_save", { prefs: {} });
    const second = transport.invoke("session_get", {});
    transport.receive('{"id":null,"err":"the line is not valid JSON"}');
    await expect(first).rejects.toMatchObject({ command: "prefs_save", message: "the line is not valid JSON" });
    await expect(second).rejects.toMatchObject({ command: "session_get", message: "the line is not valid JSON" });
    // A late answer for a failed call is ignored; later calls work as before.
    expect(() => transport.receive({ id: 2, ok: "late" })).not.toThrow();
    const third = transport.invoke("app_info", {});
    transport.receive({ id: 3, ok: { scheme: "quorvel" } });
    await expect(third).resolves.toEqual({ scheme: "quorvel" });
  });

  it("a post that throws rejects the call at once", async () => {
    const transport = new JsonMessageTransport(() => {
      throw new Error("handler gone");
    });
    await expect(transport.invoke("app_info", {})).rejects.toThrow("handler gone");
  });
});

describe("Windows host transport", () => {
  it("uses web messages both ways with the same shapes", async () => {
    const { win, posted, deliver } = fakeWebView2Window();
    const transport = createWebView2Transport(win);
    const events: unknown[] = [];
    transport.listen("update-status", (payload) => events.push(payload));
    const call = transport.invoke("set_dock", { mode: "left" });
    expect(JSON.parse(posted[0] as string)).toEqual({ id: 1, cmd: "set_dock", args: { mode: "left" } });
    deliver({ event: "update-status", payload: { state: "ready", version: "1.0.2" } });
    deliver('{"id":1,"ok":null}');
    await expect(call).resolves.toBeNull();
    expect(events).toEqual([{ state: "ready", version: "1.0.2" }]);
  });
});

describe("choosing the transport", () => {
  it("prefers the Linux host, then the Windows host, then an installed test double", () => {
    const linux = { ...fakeWebKitWindow().win, ...fakeWebView2Window().win };
    expect(selectTransport(linux)).toBeInstanceOf(JsonMessageTransport);
    expect(linux.__quorvel).toBeDefined();

    const windows = fakeWebView2Window().win;
    expect(selectTransport(windows)).toBeInstanceOf(JsonMessageTransport);

    const harness: HostWindow = { __quorvelTestBridge: { commands: { app_info: { result: {} } } } };
    const double = selectTransport(harness);
    expect(double).toBeInstanceOf(InMemoryBridge);
    expect(harness.__quorvelTestBridge!.bridge).toBe(double);

    expect(selectTransport({})).toBeNull();
  });

  it("names the desktop by its host: WebKitGTK is Linux, WebView2 Windows; a test double plays either", () => {
    expect(hostDesktop({ ...fakeWebKitWindow().win })).toBe("Linux");
    expect(hostDesktop(fakeWebView2Window().win)).toBe("Windows");
    expect(hostDesktop({ __quorvelTestBridge: { desktop: "Linux" } })).toBe("Linux");
    expect(hostDesktop({ __quorvelTestBridge: {} })).toBe("Windows");
    expect(hostDesktop({})).toBe("Windows");
  });
});

describe("test double", () => {
  it("answers as set up, records calls in order and copies values", async () => {
    const bridge = new InMemoryBridge({ commands: { app_info: { result: { version: "1" } } } });
    bridge.on("copy_text", { error: "Clipboard busy" }).on("set_autostart", { answer: (args) => args.enabled });
    expect(await bridge.invoke("app_info", {})).toEqual({ version: "1" });
    await expect(bridge.invoke("copy_text", { text: "x" })).rejects.toThrow("Clipboard busy");
    expect(await bridge.invoke("set_autostart", { enabled: true })).toBe(true);
    await expect(bridge.invoke("signature", {})).rejects.toThrow("signature is not set up in the test bridge");
    expect(bridge.calls).toEqual([
      { command: "app_info", args: {} },
      { command: "copy_text", args: { text: "x" } },
      { command: "set_autostart", args: { enabled: true } },
      { command: "signature", args: {} },
    ]);
  });

  it("delays answers without holding up other commands", async () => {
    const bridge = new InMemoryBridge()
      .on("check_for_update", { result: { state: "none" }, delayMs: 30 })
      .on("hotkey_status", { result: { combo: "Ctrl+Q" } });
    const order: string[] = [];
    await Promise.all([
      bridge.invoke("check_for_update", {}).then(() => order.push("update")),
      bridge.invoke("hotkey_status", {}).then(() => order.push("hotkey")),
    ]);
    expect(order).toEqual(["hotkey", "update"]);
  });
});

describe("typed wrapper", () => {
  it("sends each command with its argument names", async () => {
    const bridge = new InMemoryBridge();
    const native = createNative(bridge);
    const request = { text: "A", trigger: "hotkey" as const, expectKey: "k", copyOnFail: true };
    const calls: [() => Promise<unknown>, string, Record<string, unknown>][] = [
      [() => native.getTarget("hotkey"), "get_target", { trigger: "hotkey" }],
      [() => native.insert(request), "insert", { request }],
      [() => native.copyText("t"), "copy_text", { text: "t" }],
      [() => native.clearClipboard(), "clear_clipboard", {}],
      [() => native.showBadge("Done", "success"), "show_badge", { text: "Done", tone: "success" }],
      [() => native.windowTitle(42), "window_title", { hwnd: 42 }],
      [() => native.sessionGet(), "session_get", {}],
      [() => native.sessionSet("s"), "session_set", { value: "s" }],
      [() => native.sessionDelete(), "session_delete", {}],
      [() => native.prefsLoad(), "prefs_load", {}],
      [() => native.prefsSave({ a: 1 }), "prefs_save", { prefs: { a: 1 } }],
      [() => native.openExternal("https://x"), "open_external", { url: "https://x" }],
      [() => native.setHotkey("Ctrl+Q"), "set_hotkey", { combo: "Ctrl+Q" }],
      [() => native.setAllowlist(["a.exe"]), "set_allowlist", { executables: ["a.exe"] }],
      [() => native.hotkeyStatus(), "hotkey_status", {}],
      [() => native.setPanelActivatable(true), "set_panel_activatable", { activatable: true }],
      [() => native.setDock("left"), "set_dock", { mode: "left" }],
      [() => native.setAutostart(false), "set_autostart", { enabled: false }],
      [() => native.setTray(true), "set_tray", { enabled: true }],
      [() => native.getSettings(), "get_settings", {}],
      [() => native.appInfo(), "app_info", {}],
      [() => native.signature(), "signature", {}],
      [() => native.checkForUpdate(), "check_for_update", {}],
      [() => native.restartToUpdate(), "restart_to_update", {}],
      [() => native.showPanel(), "show_panel", {}],
      [() => native.testResult("7", { ok: 1 }), "test_result", { id: "7", result: { ok: 1 } }],
      [
        () => native.httpFetch({ method: "GET", url: "https://a/b", headers: {}, body: null }),
        "http_fetch",
        { method: "GET", url: "https://a/b", headers: {}, body: null },
      ],
    ];
    for (const [invoke] of calls) await invoke().catch(() => undefined);
    expect(bridge.calls).toEqual(calls.map(([, command, args]) => ({ command, args })));
  });

  it("subscribes to each event by its name and unsubscribes", () => {
    const bridge = new InMemoryBridge();
    const native = createNative(bridge);
    const subscriptions = [
      [native.onHotkey, "hotkey"],
      [native.onTargetChanged, "target-changed"],
      [native.onAuthCallback, "auth-callback"],
      [native.onOpenSettings, "open-settings"],
      [native.onHotkeyStatus, "hotkey-status"],
      [native.onUpdateStatus, "update-status"],
      [native.onTestCommand, "test-command"],
    ] as const;
    for (const [subscribe, event] of subscriptions) {
      const seen: unknown[] = [];
      const stop = subscribe((payload: unknown) => seen.push(payload));
      bridge.emit(event, { n: 1 });
      stop();
      bridge.emit(event, { n: 2 });
      expect(seen).toEqual([{ n: 1 }]);
      expect(bridge.listenerCount(event)).toBe(0);
    }
  });
});
