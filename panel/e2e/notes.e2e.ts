// The clinician's day in Chromium, on the demo practice with the in-memory
// bridge: find a note, open it, and drive it through simulated shortcut presses
// with scripted field answers and insert outcomes. Saves screenshots of the list,
// a note mid-way and each notice.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { callsOf, emit, openPage, screenshotDir, startHarness, type Harness } from "./harness";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

/** Runs in the page before its script: the native side with scripted answers. */
function installDemoBridge() {
  const w = window as unknown as Record<string, unknown>;
  w.__outcomes = [];
  w.__target = {
    kind: "field",
    key: "field-1",
    windowKey: "4242:Cornerstone.exe",
    hwnd: 4242,
    process: "Cornerstone.exe",
    remote: false,
    fieldName: "History",
  };
  w.__quorvelTestBridge = {
    commands: {
      app_info: { result: { version: "1.0.1", buildEnv: "demo", scheme: "quorvel" } },
      prefs_load: { result: { coachDismissed: true, confirmPromptSeen: true } },
      session_get: { result: null },
      session_set: { result: null },
      session_delete: { result: null },
      prefs_save: { result: null },
      hotkey_status: { result: { combo: "Ctrl+Shift+E", active: true, conflict: false, allowlist: [] } },
      open_external: { result: null },
      set_panel_activatable: { result: null },
      clear_clipboard: { result: null },
      show_badge: { result: null },
      show_panel: { result: null },
      copy_text: { result: true },
      test_result: { result: null },
      get_target: { answer: () => (window as unknown as { __target: unknown }).__target },
      insert: {
        answer: () =>
          (window as unknown as { __outcomes: unknown[] }).__outcomes.shift() ?? { result: "inserted", copied: false },
      },
    },
  };
}

const press = async (page: Page, outcome?: Record<string, unknown>, fieldKey?: string) => {
  await page.evaluate(
    ([next, key]) => {
      const w = window as unknown as { __outcomes: unknown[]; __target: { key: string } };
      if (next) w.__outcomes.push(next);
      if (key) w.__target = { ...w.__target, key };
    },
    [outcome ?? null, fieldKey ?? null] as const,
  );
  const before = (await callsOf(page, "show_badge")).length;
  await emit(page, "hotkey", null);
  await expect.poll(async () => (await callsOf(page, "show_badge")).length).toBeGreaterThan(before);
};

const style = (page: Page, selector: string, property: string) =>
  page.locator(selector).first().evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);

describe("notes list and note view in Chromium", () => {
  it("finds a note, opens it and follows the shortcut section by section", async () => {
    const { page, problems } = await openPage(harness.context, installDemoBridge);
    await page.goto(`${harness.baseUrl}/index.html`);
    const list = page.getByRole("listbox", { name: "Notes" });
    await list.waitFor();
    await expect.poll(() => page.locator(".list-row").count()).toBeGreaterThan(3);
    expect(await page.locator(".group-heading").first().textContent()).toBe("Today");
    // The list's look: rows at least 56 px on the surface, names bold.
    expect(Number.parseFloat(await style(page, ".list-row", "min-height"))).toBe(56);
    expect(await style(page, ".list-row", "background-color")).toBe("rgb(255, 255, 255)");
    expect(await style(page, ".row-name", "font-weight")).toBe("700");
    expect(await style(page, ".group-heading", "font-size")).toBe("11px");
    await page.screenshot({ path: join(screenshotDir, "notes-list.png") });

    // Search: keyboard to the first ready row, Enter opens it.
    const search = page.getByRole("combobox", { name: "Search patients" });
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Search patients");
    const readyName = (await page.locator(".list-row.kind-ready .row-name").first().textContent())!.trim();
    await search.fill(readyName.slice(0, 3));
    await page.waitForTimeout(400);
    await search.press("ArrowDown");
    while ((await page.locator(".list-row.highlighted.kind-ready").count()) === 0) await search.press("ArrowDown");
    const chosen = (await page.locator(".list-row.highlighted .row-name").textContent())!.trim();
    await search.press("Enter");
    await page.locator(".note-view h1").waitFor();
    expect((await page.locator(".note-view h1").textContent())!.trim()).toBe(chosen);
    await page.locator(".section-row.next").waitFor();
    expect(await page.locator(".note-footer").textContent()).toMatch(/^Next: .+ · click a field, press Ctrl\+Shift\+E$/);

    // Two presses into two fields: both go in, the next row moves on, done rows fold.
    const titles = await page.locator(".section-row .row-title").allTextContents();
    await press(page, { result: "inserted", copied: false }, "field-1");
    await press(page, { result: "inserted", copied: false }, "field-2");
    await expect.poll(() => page.locator(".section-row.collapsed").count()).toBe(2);
    expect((await page.locator(".section-row.next .row-title").textContent())!.trim()).toBe(titles[2]!.trim());
    expect(await page.locator(".progress-count").textContent()).toBe(`2/${titles.length}`);
    expect(await style(page, ".section-row.next", "border-left-color")).toBe("rgb(42, 127, 120)");
    expect(await style(page, ".section-row.collapsed", "height")).toBe("32px");
    await page.screenshot({ path: join(screenshotDir, "note-midway.png") });
    const badges = await callsOf(page, "show_badge");
    expect(badges[0]).toEqual({
      text: `\u2713 ${titles[0]!.trim()} \u2192 ${chosen}\nCtrl+Z undoes\nNext: ${titles[1]!.trim()} Ctrl+Shift+E`,
      tone: "success",
    });

    // Each failure leaves its notice under the next section, drawn as a warning.
    const notices: [string, Record<string, unknown>, string][] = [
      ["rejected", { result: "rejected", copied: true }, "Copied \u2014 press Ctrl+V in your field"],
      ["partial", { result: "partial", copied: false }, "Only part of it fit in this field. Undo it there, or keep it."],
      ["elevated", { result: "elevated", copied: false }, "quorvel can't type into this program. Click Copy, then paste it."],
      ["no-field", { result: "no-field", copied: false }, "Click a field first."],
    ];
    let field = 3;
    for (const [name, outcome, text] of notices) {
      await press(page, outcome, `field-${field++}`);
      await expect.poll(() => page.locator(".section-row.next .row-notice").textContent()).toBe(text);
      expect(await style(page, ".row-notice", "background-color")).toBe("rgb(255, 244, 224)");
      expect(await style(page, ".row-notice", "font-size")).toBe("12px");
      await page.screenshot({ path: join(screenshotDir, `note-notice-${name}.png`) });
    }
    // The same field right after a success: refused until a second press.
    await press(page, { result: "inserted", copied: false }, "field-9");
    await press(page, undefined, "field-9");
    await expect.poll(() => page.locator(".row-notice").first().textContent()).toBe(
      "Still in the previous field. Press again to add here.",
    );
    await page.screenshot({ path: join(screenshotDir, "note-notice-same-field.png") });

    // Back: the list is where it was, the search field has the keyboard.
    await page.getByRole("button", { name: "Back to notes" }).click();
    await list.waitFor();
    expect(await search.inputValue()).toBe(readyName.slice(0, 3));
    expect(problems).toEqual([]);
    await page.close();
  });

  it("finishes a note: the footer fills with the primary colour and the list marks it inserted", async () => {
    const { page, problems } = await openPage(harness.context, installDemoBridge);
    await page.goto(`${harness.baseUrl}/index.html`);
    await page.locator(".list-row.kind-ready").first().click();
    await page.locator(".section-row.next").waitFor();
    await page.getByRole("button", { name: "Whole note" }).click();
    await expect.poll(() => page.locator(".note-footer").textContent()).toBe("Next: Whole note · click a field, press Ctrl+Shift+E");
    await press(page, { result: "inserted", copied: false });
    await expect.poll(() => page.locator(".note-footer").textContent()).toBe("\u2713 All sections inserted Start over");
    expect(await style(page, ".note-footer", "background-color")).toBe("rgb(42, 127, 120)");
    expect(await style(page, ".note-footer", "height")).toBe("44px");
    await page.screenshot({ path: join(screenshotDir, "note-all-inserted.png") });
    await page.getByRole("button", { name: "Back to notes" }).click();
    await expect.poll(() => page.locator(".chip-inserted").count()).toBe(1);
    expect(problems).toEqual([]);
    await page.close();
  });
});
