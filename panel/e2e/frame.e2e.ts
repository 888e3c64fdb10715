// Loads the built page in Debian's Chromium under the page's content security
// policy, with the native side played by the in-memory bridge, and checks the
// frame, its banners, link handling and activation. Saves a screenshot.
import { join } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { callsOf, emit, openPage as openHarnessPage, screenshotDir, startHarness, type Harness } from "./harness";

let harness: Harness;
let baseUrl: string;
let context: BrowserContext;

beforeAll(async () => {
  harness = await startHarness();
  ({ baseUrl, context } = harness);
});

afterAll(async () => {
  await harness?.close();
});

function openPage(withBridge: boolean) {
  return openHarnessPage(
    context,
    withBridge
      ? () => {
          (window as unknown as Record<string, unknown>).__quorvelTestBridge = {
            commands: {
              app_info: { result: { version: "1.0.1", buildEnv: "test", scheme: "quorvel" } },
              prefs_load: { result: { noteMode: "sections" } },
              session_get: { result: null },
              hotkey_status: {
                result: { combo: "Ctrl+Shift+E", active: false, conflict: true, allowlist: [] },
                delayMs: 20,
              },
              open_external: { result: null },
              set_panel_activatable: { result: null },
              restart_to_update: { result: false },
              test_result: { result: null },
              get_settings: { result: { dock: "floating", autostart: true, tray: true } },
              signature: { result: { state: "unsigned" } },
            },
          };
        }
      : undefined,
  );
}

describe("panel page in Chromium", () => {
  it("shows the frame with its banners under the content security policy", async () => {
    const { page, problems } = await openPage(true);
    await page.goto(`${baseUrl}/index.html`);

    expect(await page.title()).toBe("quorvel");
    expect(await page.locator("#root").count()).toBe(1);
    expect(await page.locator('link[rel="stylesheet"]').count()).toBe(1);
    expect(await page.locator('script[type="module"]').count()).toBe(1);

    const conflict = page.getByRole("alert");
    await conflict.waitFor();
    expect(await conflict.textContent()).toBe(
      "Another program uses Ctrl+Shift+E. Insert with the panel\u2019s buttons, or pick another shortcut. Change shortcut",
    );
    await emit(page, "update-status", { state: "ready", version: "1.0.2" });
    await page.getByText("An update to quorvel is ready.").waitFor();
    expect(await page.locator(".banner").count()).toBe(2);
    await expect(page.getByText("Sign in to insert your notes into the patient record.").isVisible()).resolves.toBe(true);

    // The style sheet loaded: banners are 12 px on the tints.
    const looks = await page.locator(".banner").evaluateAll((banners) =>
      banners.map((banner) => {
        const style = getComputedStyle(banner);
        return [style.fontSize, style.backgroundColor, style.borderBottomColor];
      }),
    );
    expect(looks).toEqual([
      ["12px", "rgb(255, 244, 224)", "rgb(240, 201, 138)"],
      ["12px", "rgb(230, 242, 241)", "rgb(159, 203, 198)"],
    ]);

    await page.screenshot({ path: join(screenshotDir, "panel-frame.png") });

    await page.getByRole("button", { name: "Restart now" }).click();
    await expect.poll(() => callsOf(page, "restart_to_update")).toEqual([{}]);

    await page.getByRole("button", { name: "Change shortcut" }).click();
    await page.getByRole("heading", { name: "Settings" }).waitFor();
    expect(await page.getByText("Sign in to insert your notes into the patient record.").isVisible()).toBe(false);
    await page.getByRole("button", { name: "Back" }).click();
    await page.getByText("Sign in to insert your notes into the patient record.").waitFor();

    expect(problems).toEqual([]);
    await page.close();
  });

  it("hands https links to the browser and lets text fields take the keyboard", async () => {
    const { page, problems } = await openPage(true);
    await page.goto(`${baseUrl}/index.html`);
    await page.getByRole("alert").waitFor();
    await page.evaluate(() => {
      const area = document.createElement("div");
      area.innerHTML =
        '<a id="external" href="HTTPS://docs.example/help">Docs</a> <a id="plain" href="http://docs.example/">Old</a> <input id="field">';
      document.body.append(area);
    });
    const pagesBefore = context.pages().length;
    await page.click("#external");
    await page.click("#plain");
    await page.locator("#plain").press("Enter");
    await page.evaluate(() => window.open("https://quorvel.example/sign-up"));
    await page.evaluate(() => window.open("file:///etc/hosts"));
    await expect
      .poll(() => callsOf(page, "open_external"))
      .toEqual([{ url: "HTTPS://docs.example/help" }, { url: "https://quorvel.example/sign-up" }]);
    expect(page.url()).toBe(`${baseUrl}/index.html`);
    expect(context.pages()).toHaveLength(pagesBefore); // nothing opened inside the browser
    await page.click("#field");
    await expect.poll(() => callsOf(page, "set_panel_activatable")).toEqual([{ activatable: true }]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it("shows only the failure text when no native host is there", async () => {
    const { page } = await openPage(false);
    await page.goto(`${baseUrl}/index.html`);
    await page.getByText("quorvel couldn't start. Quit it from the tray and open it again.").waitFor();
    expect(await page.locator("#root").innerHTML()).toBe(
      "quorvel couldn't start. Quit it from the tray and open it again.",
    );
    await page.close();
  });
});
