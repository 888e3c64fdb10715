import { afterEach, describe, expect, it, vi } from "vitest";
import type { CommandSetup, InMemoryBridge } from "../../src/bridge/test-double";
import type { HotkeyStatus } from "../../src/bridge/types";
import {
  button,
  press,
  queryButton,
  root,
  settle,
  startTestPanel,
  stopTestPanel,
  text,
} from "../support/panel";

afterEach(() => stopTestPanel());

const status = (combo: string, allowlist: string[] = [], conflict = false): HotkeyStatus => ({
  combo,
  active: !conflict,
  conflict,
  allowlist,
});

/** `set_allowlist` as the native side answers it: its rules, its refusal text, its de-duplication. */
function nativeAllowlist(combo = "Ctrl+Shift+E"): CommandSetup {
  return {
    answer: (args) => {
      const names = args.executables as string[];
      const valid = (name: string) =>
        name.length >= 1 && name.length <= 260 && name.toLowerCase().endsWith(".exe") && !/[\\/:*?"<>|]/.test(name);
      if (names.length > 20 || !names.every(valid)) {
        throw new Error("The list takes up to 20 program names like Cornerstone.exe");
      }
      const kept: string[] = [];
      for (const name of names) {
        if (!kept.some((k) => k.toLowerCase() === name.toLowerCase())) kept.push(name);
      }
      return status(combo, kept);
    },
  };
}

async function openSettings(overrides: Record<string, CommandSetup> = {}) {
  const started = await startTestPanel(overrides);
  started.bridge.emit("open-settings", null);
  await settle();
  return started;
}

const card = (title: string) =>
  [...root().querySelectorAll("section.card")].find((c) => c.querySelector("h2")?.textContent === title);
const recorder = () => root().querySelector<HTMLButtonElement>("button.recorder")!;
const warnings = () => [...root().querySelectorAll(".warning-box")].map((w) => w.textContent);

describe("Settings screen", () => {
  it("opens from open-settings as a dialog with the four cards in order, and Back closes it", async () => {
    const { panel } = await openSettings();
    const dialog = root().querySelector('[role="dialog"]')!;
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(document.getElementById(dialog.getAttribute("aria-labelledby")!)?.textContent).toBe("Settings");
    expect([...dialog.querySelectorAll("h2")].map((h) => h.textContent)).toEqual([
      "Insert shortcut",
      "Where the shortcut works",
      "Window",
      "About",
    ]);
    button("Back").click();
    await settle();
    expect(panel.services.state.settingsOpen.value).toBe(false);
    expect(root().querySelector('[role="dialog"]')).toBeNull();
  });
});

describe("shortcut recorder", () => {
  it("records a combination; problems keep it recording; a lone modifier changes nothing", async () => {
    const { bridge, panel } = await openSettings({ set_hotkey: { answer: (a) => status(a.combo as string) } });
    const otherHandler = vi.fn();
    document.addEventListener("keydown", otherHandler);
    window.addEventListener("keydown", otherHandler);

    expect(recorder().getAttribute("aria-label")).toBe("Shortcut Ctrl+Shift+E. Click to change");
    expect(recorder().hasAttribute("data-activating")).toBe(true);
    recorder().click();
    await settle();
    expect(recorder().textContent).toBe("Press the new shortcut\u2026");
    expect(recorder().getAttribute("aria-label")).toBe("Press the new shortcut");

    press({ code: "KeyE", key: "E", shiftKey: true });
    await settle();
    expect(warnings()).toEqual(["Hold Ctrl or Alt with that key."]);
    press({ code: "Space", key: " ", ctrlKey: true });
    await settle();
    expect(warnings()).toEqual(["Use a letter, a number, or F1\u2013F24."]);
    press({ code: "KeyE", key: "e", metaKey: true });
    await settle();
    expect(warnings()).toEqual(["The Windows key can't be part of the shortcut."]);
    expect(recorder().classList.contains("recording")).toBe(true);

    press({ code: "ControlLeft", key: "Control", ctrlKey: true });
    await settle();
    expect(bridge.callsOf("set_hotkey")).toEqual([]);
    press({ code: "KeyK", key: "k", ctrlKey: true });
    await settle();

    expect(bridge.callsOf("set_hotkey")).toEqual([{ combo: "Ctrl+K" }]);
    expect(panel.services.state.hotkey.value?.combo).toBe("Ctrl+K");
    expect(recorder().getAttribute("aria-label")).toBe("Shortcut Ctrl+K. Click to change");
    expect(warnings()).toEqual([]);
    // None of the recorded keys reached the page's other handlers.
    expect(otherHandler).not.toHaveBeenCalled();
    press({ code: "KeyJ", key: "j" });
    expect(otherHandler).toHaveBeenCalled();
    document.removeEventListener("keydown", otherHandler);
    window.removeEventListener("keydown", otherHandler);
  });

  it("Escape stops without saving and clears the message; losing the focus stops but keeps it", async () => {
    const { bridge } = await openSettings({ set_hotkey: { answer: (a) => status(a.combo as string) } });
    recorder().click();
    await settle();
    press({ code: "KeyE", shiftKey: true });
    press({ code: "Escape", key: "Escape" });
    await settle();
    expect(recorder().classList.contains("recording")).toBe(false);
    expect(warnings()).toEqual([]);

    recorder().click();
    await settle();
    press({ code: "KeyE", shiftKey: true });
    recorder().blur();
    await settle();
    expect(recorder().classList.contains("recording")).toBe(false);
    expect(warnings()).toEqual(["Hold Ctrl or Alt with that key."]);
    press({ code: "KeyK", ctrlKey: true });
    await settle();
    expect(bridge.callsOf("set_hotkey")).toEqual([]);
  });

  it("a refused shortcut shows the page's own text, never the native one", async () => {
    const { panel } = await openSettings({ set_hotkey: { error: "Ctrl+K can't be registered" } });
    recorder().click();
    await settle();
    press({ code: "KeyK", ctrlKey: true });
    await settle();
    expect(warnings()).toEqual(["Couldn't change the shortcut. Try again."]);
    expect(text()).not.toContain("can't be registered");
    expect(panel.services.state.hotkey.value?.combo).toBe("Ctrl+Shift+E");
  });

  it("offers the reset link only away from the default, and warns about a conflict", async () => {
    const { bridge } = await openSettings({
      hotkey_status: { result: status("Alt+F2", [], true) },
      set_hotkey: { answer: (a) => status(a.combo as string) },
    });
    expect(warnings()).toEqual(["Another program already uses Alt+F2. Choose a different shortcut."]);
    recorder().click();
    await settle();
    expect(queryButton("Reset to Ctrl+Shift+E")).toBeUndefined(); // not while recording
    press({ code: "Escape" });
    await settle();
    button("Reset to Ctrl+Shift+E").click();
    await settle();
    expect(bridge.callsOf("set_hotkey")).toEqual([{ combo: "Ctrl+Shift+E" }]);
    expect(queryButton("Reset to Ctrl+Shift+E")).toBeUndefined();
    expect(warnings()).toEqual([]);
  });
});

describe("program list", () => {
  const programs = () => card("Where the shortcut works")!;

  it("adds the last outside program, removes it, and goes back to every program", async () => {
    const { bridge, panel } = await openSettings({ set_allowlist: nativeAllowlist() });
    expect(text(programs())).toContain("Open your patient record program, then come back here to pick it.");
    expect(text(programs())).toContain(
      "In every program. While quorvel runs, other programs can\u2019t use the same shortcut.",
    );
    bridge.emit("target-changed", { kind: "field", key: "k", windowKey: "w", hwnd: 1, process: "Cornerstone.exe", remote: false, fieldName: null });
    await settle();
    button("Only in Cornerstone.exe", programs()).click();
    await settle();
    expect(bridge.callsOf("set_allowlist")).toEqual([{ executables: ["Cornerstone.exe"] }]);
    expect(text(programs())).toContain("Only in these programs. Everywhere else the keys do what they normally do.");
    expect(queryButton("Only in Cornerstone.exe", programs())).toBeUndefined();
    expect(programs().querySelector(".program-name")?.textContent).toBe("Cornerstone.exe");

    panel.services.state.lastProcess.value = "Avimark.exe";
    await settle();
    button("Only in Avimark.exe", programs()).click();
    await settle();
    button("Remove Cornerstone.exe", programs()).click();
    await settle();
    expect(bridge.callsOf("set_allowlist").slice(1)).toEqual([
      { executables: ["Cornerstone.exe", "Avimark.exe"] },
      { executables: ["Avimark.exe"] },
    ]);
    button("Use in every program", programs()).click();
    await settle();
    expect(bridge.callsOf("set_allowlist").at(-1)).toEqual({ executables: [] });
    expect(panel.services.state.hotkey.value?.allowlist).toEqual([]);
    expect(queryButton("Use in every program", programs())).toBeUndefined();
  });

  it.each([
    ["CORNERSTONE.EXE", "Cornerstone.exe"],
    ["ÄRZTEPRAXIS.EXE", "ärztepraxis.exe"],
    ["ВЕТКЛИНИКА.EXE", "ветклиника.exe"],
    ["STRASSE.EXE", "straße.exe"],
    ["ΖΩΟΣ.EXE", "ζωος.exe"],
  ])("offers no program already listed in another letter case: %s", async (listed, last) => {
    const { panel } = await openSettings({ hotkey_status: { result: status("Ctrl+Shift+E", [listed]) } });
    panel.services.state.lastProcess.value = last;
    await settle();
    expect(queryButton(`Only in ${last}`, programs())).toBeUndefined();
    expect(text(programs())).not.toContain("Open your patient record program");
    // A name that differs by more than case is still offered.
    panel.services.state.lastProcess.value = `x${last}`;
    await settle();
    expect(queryButton(`Only in x${last}`, programs())).toBeDefined();
  });

  it("at twenty names says why no more can be added", async () => {
    const twenty = Array.from({ length: 20 }, (_, i) => `program${i + 1}.exe`);
    const { panel, bridge } = await openSettings({
      hotkey_status: { result: status("Ctrl+Shift+E", twenty) },
      set_allowlist: nativeAllowlist(),
    });
    panel.services.state.lastProcess.value = "Cornerstone.exe";
    await settle();
    expect(queryButton("Only in Cornerstone.exe", programs())).toBeUndefined();
    expect(text(programs())).toContain("The list takes up to 20 program names like Cornerstone.exe");
    button("Remove program20.exe", programs()).click();
    await settle();
    expect(bridge.callsOf("set_allowlist")).toEqual([{ executables: twenty.slice(0, 19) }]);
    expect(text(programs())).not.toContain("The list takes up to 20");
    expect(queryButton("Only in Cornerstone.exe", programs())).toBeDefined();
  });

  it("a refused list leaves the shown list as it was and shows nothing", async () => {
    const { panel, bridge } = await openSettings({ set_allowlist: nativeAllowlist() });
    panel.services.state.lastProcess.value = "notes.txt";
    await settle();
    button("Only in notes.txt", programs()).click();
    await settle();
    expect(bridge.callsOf("set_allowlist")).toEqual([{ executables: ["notes.txt"] }]);
    expect(panel.services.state.hotkey.value?.allowlist).toEqual([]);
    expect(warnings()).toEqual([]);
  });
});

describe("Window card", () => {
  const windowCard = () => card("Window");
  const checkbox = (label: string) =>
    [...windowCard()!.querySelectorAll("label")].find((l) => l.textContent === label)!.querySelector("input")!;
  const pressed = () =>
    [...windowCard()!.querySelectorAll('[role="group"] button')].map((b) => [b.textContent, b.getAttribute("aria-pressed")]);

  it("shows the dock choices in order and switches at once", async () => {
    const { bridge } = await openSettings({ set_dock: { result: null } });
    expect(windowCard()!.querySelector('[role="group"]')!.getAttribute("aria-label")).toBe("Where the panel sits");
    expect(pressed()).toEqual([
      ["Floating", "true"],
      ["Right edge", "false"],
      ["Left edge", "false"],
    ]);
    button("Floating", windowCard()!).click();
    button("Right edge", windowCard()!).click();
    await settle();
    expect(pressed().map(([, p]) => p)).toEqual(["false", "true", "false"]);
    expect(bridge.callsOf("set_dock")).toEqual([{ mode: "right" }]);
  });

  it("start-up shows what set_autostart answers, and falls back when it fails", async () => {
    const { bridge } = await openSettings({ set_autostart: { result: true } });
    const box = () => checkbox("Start quorvel when Windows starts");
    box().click(); // asks for false; the registration could not be removed, so it stays on
    await settle();
    expect(bridge.callsOf("set_autostart")).toEqual([{ enabled: false }]);
    expect(box().checked).toBe(true);

    bridge.on("set_autostart", { error: "Access is denied" });
    box().click();
    await settle();
    expect(box().checked).toBe(true);
    expect(text()).not.toContain("Access is denied");
  });

  it("the tray switch changes at once and ignores a failure", async () => {
    const { bridge } = await openSettings({ set_tray: { error: "no tray on this desktop" } });
    const box = checkbox("Keep running in the notification area when the panel is closed");
    box.click();
    await settle();
    expect(bridge.callsOf("set_tray")).toEqual([{ enabled: false }]);
    expect(box.checked).toBe(false);
  });

  it("a failing get_settings hides the card while the others show; each opening asks again", async () => {
    const { bridge } = await openSettings({ get_settings: { error: "settings lock poisoned" } });
    expect(windowCard()).toBeUndefined();
    expect(card("About")).toBeDefined();
    button("Back").click();
    await settle();
    bridge.on("get_settings", { result: { dock: "left", autostart: false, tray: true } });
    bridge.emit("open-settings", null);
    await settle();
    expect(pressed().map(([, p]) => p)).toEqual(["false", "false", "true"]);
    expect(bridge.callsOf("get_settings")).toHaveLength(2);
  });
});

describe("About card", () => {
  const about = () => card("About")!;
  const appInfo = (buildEnv: string) => ({ app_info: { result: { version: "1.0.1", buildEnv, scheme: "quorvel" } } });

  it.each<[string, string, unknown, string[], string[]]>([
    ["prod, unsigned", "prod", { state: "unsigned" }, ["quorvel for Windows 1.0.1"],
      ["This copy of quorvel isn't signed. Download it again from quorvel.example."]],
    ["prod, invalid", "prod", { state: "invalid" }, ["quorvel for Windows 1.0.1"],
      ["This copy of quorvel doesn't match its signature. Download it again from quorvel.example."]],
    ["dev, unsigned", "dev", { state: "unsigned" }, ["quorvel for Windows 1.0.1 (dev)", "Unsigned dev build"], []],
    ["signed", "prod", { state: "signed", publisher: "Example Vet Software", thumbprint: "0123456789ABCDEF0123456789ABCDEF01234567" },
      ["quorvel for Windows 1.0.1", "\u2713 Signed by Example Vet Software", "Certificate 0123 4567 89AB CDEF 0123 4567 89AB CDEF 0123 4567"], []],
  ])("integrity: %s", async (_name, buildEnv, reply, lines, boxes) => {
    await openSettings({ ...appInfo(buildEnv), signature: { result: reply } });
    const shown = [...about().querySelectorAll("p")].map((p) => p.textContent).filter((l) => !l?.startsWith("quorvel is"));
    expect(shown).toEqual(lines);
    expect(warnings()).toEqual(boxes);
  });

  it("shows nothing about integrity when signature fails", async () => {
    await openSettings({ signature: { error: "task failed" } });
    expect([...about().querySelectorAll("p")].map((p) => p.textContent)).toEqual(["quorvel for Windows 1.0.1"]);
  });

  it("checks for updates, shows the answer, and follows the app state afterwards", async () => {
    let answer: (status: unknown) => void = () => undefined;
    const { bridge } = await openSettings({
      check_for_update: { answer: () => new Promise((resolve) => (answer = resolve)) },
    });
    button("Check for updates", about()).click();
    await settle();
    expect(button("Checking\u2026", about()).disabled).toBe(true);
    answer({ state: "none" });
    await settle();
    expect(text(about())).toContain("quorvel is up to date.");
    expect(button("Check for updates", about()).disabled).toBe(false);

    bridge.emit("update-status", { state: "downloading", version: "1.2.0" });
    await settle();
    expect(text(about())).toContain("Downloading the update\u2026");
    expect(text(about())).not.toContain("up to date");

    bridge.on("check_for_update", { error: "offline" });
    button("Check for updates", about()).click();
    await settle();
    expect(text(about())).toContain("Couldn't check for updates.");
  });

  it("with an update ready offers the restart, and opens its links in the browser", async () => {
    const { bridge } = await openSettings({ restart_to_update: { result: false } });
    bridge.emit("update-status", { state: "ready", version: "1.2.0" });
    await settle();
    expect(text(about())).toContain("Version 1.2.0 is ready.");
    expect(queryButton("Check for updates", about())).toBeUndefined();
    button("Restart to update", about()).click();
    button("Troubleshooting", about()).click();
    button("quorvel.example", about()).click();
    await settle();
    expect(bridge.callsOf("restart_to_update")).toEqual([{}]);
    expect(bridge.callsOf("open_external")).toEqual([
      { url: "https://docs.quorvel.example/windows-app" },
      { url: "https://quorvel.example/" },
    ]);
  });
});
