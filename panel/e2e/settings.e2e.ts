// The header menu and the Settings screen in Chromium: opened from the menu and
// from the tray's open-settings event, a shortcut recorded from real key presses,
// the program list edited and the dock switched. Saves screenshots of both.
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { callsOf, emit, openPage, screenshotDir, startHarness, type Harness } from "./harness";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

function installBridge() {
  const status = (combo: string, allowlist: string[]) => ({ combo, active: true, conflict: false, allowlist });
  let combo = "Ctrl+Shift+E";
  let allowlist: string[] = [];
  (window as unknown as Record<string, unknown>).__quorvelTestBridge = {
    commands: {
      app_info: { result: { version: "1.0.1", buildEnv: "prod", scheme: "quorvel" } },
      prefs_load: { result: { confirmFirstInsert: true } },
      prefs_save: { result: null },
      // Signed in without a practice: the web service knows the user and no practice.
      session_get: {
        result: JSON.stringify({
          access_token: "token",
          refresh_token: "refresh",
          token_type: "bearer",
          expires_at: 4102444800,
          user: { id: "u1", email: "vet@clinic.test", user_metadata: { full_name: "Dr. Ada Lane" } },
        }),
      },
      http_fetch: {
        answer: (args: Record<string, unknown>) => {
          const path = new URL(String(args.url)).pathname;
          const data =
            path === "/api/v1/practices/me"
              ? []
              : path === "/api/v1/transcriptions"
                ? { items: [], pagination: { page: 1, pageSize: 20, totalCount: 0, totalPages: 1 } }
                : { tosAccepted: true, ppAccepted: true };
          return { status: 200, headers: { "content-type": "application/json" }, body: JSON.stringify({ ok: true, data }) };
        },
      },
      hotkey_status: { answer: () => status(combo, allowlist) },
      set_hotkey: {
        answer: (args: Record<string, unknown>) => {
          combo = String(args.combo);
          return status(combo, allowlist);
        },
      },
      set_allowlist: {
        answer: (args: Record<string, unknown>) => {
          allowlist = args.executables as string[];
          return status(combo, allowlist);
        },
      },
      get_settings: { result: { dock: "floating", autostart: true, tray: true } },
      set_dock: { result: null },
      signature: {
        result: { state: "signed", publisher: "Example Vet Software", thumbprint: "3F2A9C0B7D41E5A6B8C9D0E1F2A3B4C5D6E7F809" },
      },
      check_for_update: { result: { state: "none" } },
      open_external: { result: null },
      set_panel_activatable: { result: null },
    },
  };
}

describe("header menu and Settings in Chromium", () => {
  it("opens Settings from the menu, records a shortcut, edits the list and switches the dock", async () => {
    const { page, problems } = await openPage(harness.context, installBridge);
    await page.goto(`${harness.baseUrl}/index.html`);

    await page.getByRole("button", { name: "Menu" }).click();
    const menu = page.getByRole("menu");
    await menu.getByText("Version 1.0.1 \u00b7 \u2713 Signed").waitFor();
    expect(await menu.getByRole("menuitemcheckbox").isChecked()).toBe(true);
    const box = await menu.boundingBox();
    expect(box!.width).toBeGreaterThanOrEqual(280);
    await page.screenshot({ path: join(screenshotDir, "panel-header-menu.png") });

    await menu.getByRole("menuitem", { name: "Change shortcut" }).click();
    const dialog = page.getByRole("dialog", { name: "Settings" });
    await dialog.waitFor();
    expect(await page.getByRole("menu").count()).toBe(0);

    // Recording: the panel is allowed to take the keyboard, then real key presses.
    await dialog.getByRole("button", { name: "Shortcut Ctrl+Shift+E. Click to change" }).click();
    await expect.poll(() => callsOf(page, "set_panel_activatable")).toEqual([{ activatable: true }]);
    await dialog.getByRole("button", { name: "Press the new shortcut" }).waitFor();
    await page.keyboard.press("Shift+KeyE");
    await dialog.getByRole("alert").getByText("Hold Ctrl or Alt with that key.").waitFor();
    await page.keyboard.press("Control+Shift+KeyK");
    await dialog.getByRole("button", { name: "Shortcut Ctrl+Shift+K. Click to change" }).waitFor();
    expect(await callsOf(page, "set_hotkey")).toEqual([{ combo: "Ctrl+Shift+K" }]);
    expect(await dialog.getByRole("alert").count()).toBe(0);

    await emit(page, "target-changed", {
      kind: "field", key: "k", windowKey: "w", hwnd: 7, process: "Cornerstone.exe", remote: false, fieldName: "Notes",
    });
    await dialog.getByRole("button", { name: "Only in Cornerstone.exe" }).click();
    await dialog.getByRole("button", { name: "Remove Cornerstone.exe" }).waitFor();
    await dialog.getByText("Only in these programs. Everywhere else the keys do what they normally do.").waitFor();
    expect(await callsOf(page, "set_allowlist")).toEqual([{ executables: ["Cornerstone.exe"] }]);

    const dock = dialog.getByRole("group", { name: "Where the panel sits" });
    await dock.getByRole("button", { name: "Right edge" }).click();
    expect(await dock.getByRole("button", { name: "Right edge" }).getAttribute("aria-pressed")).toBe("true");
    expect(await callsOf(page, "set_dock")).toEqual([{ mode: "right" }]);

    await dialog.getByRole("button", { name: "Check for updates" }).click();
    await dialog.getByText("quorvel is up to date.").waitFor();
    // The look: cards with their spacing, the pressed dock choice in the primary tint.
    const looks = await page.evaluate(() => {
      const style = (selector: string) => getComputedStyle(document.querySelector(selector)!);
      return {
        pressed: style('.segment[aria-pressed="true"]').backgroundColor,
        card: style(".settings-body .card").marginTop,
        recorder: style(".recorder").minWidth,
      };
    });
    expect(looks).toEqual({ pressed: "rgb(230, 242, 241)", card: "12px", recorder: "140px" });
    // Tall enough to show all four cards at once.
    await page.setViewportSize({ width: 380, height: 900 });
    await page.screenshot({ path: join(screenshotDir, "panel-settings.png") });

    await dialog.getByRole("button", { name: "Back" }).click();
    await dialog.waitFor({ state: "detached" });
    await emit(page, "open-settings", null);
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Shortcut Ctrl+Shift+K. Click to change" }).waitFor();
    expect(await callsOf(page, "get_settings")).toHaveLength(2);
    expect(problems).toEqual([]);
    await page.close();
  });
});
