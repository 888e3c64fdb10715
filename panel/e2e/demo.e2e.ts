// The demo build in Chromium: with app_info reporting "demo" the page opens
// straight into the sample practice's notes list, without any request leaving
// the page. Saves a screenshot of the list.
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { callsOf, openPage, screenshotDir, startHarness, type Harness } from "./harness";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

function installDemoBridge() {
  (window as unknown as Record<string, unknown>).__quorvelTestBridge = {
    commands: {
      app_info: { result: { version: "1.0.1", buildEnv: "demo", scheme: "quorvel" } },
      prefs_load: { result: {} },
      prefs_save: { result: null },
      session_get: { result: null },
      session_set: { result: null },
      session_delete: { result: null },
      clear_clipboard: { result: null },
      hotkey_status: { result: { combo: "Ctrl+Shift+E", active: true, conflict: false, allowlist: [] } },
      signature: { result: { state: "unsigned" } },
      open_external: { result: null },
      set_panel_activatable: { result: null },
      test_result: { result: null },
    },
  };
}

describe("demo build in Chromium", () => {
  it("opens straight into the sample list, opens its notes, and signs out and in without a browser", async () => {
    const { page, problems } = await openPage(harness.context, installDemoBridge);
    await page.goto(`${harness.baseUrl}/index.html`);
    const list = page.getByRole("listbox", { name: "Notes" });
    await list.waitFor();
    const rows = list.getByRole("option");
    await expect.poll(() => rows.count()).toBe(6);
    const first = rows.first();
    expect(await first.textContent()).toContain("Otis");
    expect(await first.textContent()).toContain("Transcribing");
    expect(await first.textContent()).toContain("quorvel is still writing this note");
    expect(await page.getByRole("combobox", { name: "Practice" }).inputValue()).toBe(
      "de300000-0000-4000-c000-000000000001",
    );
    await page.screenshot({ path: join(screenshotDir, "panel-demo-list.png") });

    // A ready note opens with its five sections; the unfinished one does not open.
    expect(await first.getAttribute("aria-disabled")).toBe("true");
    await first.click({ force: true });
    await page.waitForTimeout(200);
    expect(await page.getByText("Subjective", { exact: true }).count()).toBe(0);
    await rows.nth(1).click();
    for (const title of ["Subjective", "Objective", "Assessment", "Plan", "Discharge"]) {
      await page.getByText(title, { exact: true }).first().waitFor();
    }

    // Signing out and in again needs no browser.
    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "Sign out" }).click();
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.getByRole("combobox", { name: "Practice" }).waitFor();
    expect(await callsOf(page, "open_external")).toEqual([]);
    expect(await callsOf(page, "http_fetch")).toEqual([]);
    expect(problems).toEqual([]);
    await page.close();
  });
});
