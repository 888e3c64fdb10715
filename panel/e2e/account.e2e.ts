// Sign-in end to end: the built page in Chromium, whose test host forwards every
// `http_fetch` to the running stand-in web service and plays the browser for the
// provider sign-in. Saves a screenshot of each account screen.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startDevService, type DevService } from "../../devservice/src/server";
// @ts-expect-error plain JavaScript module shared with the build script
import { pageConfig } from "../build-config.mjs";
import { callsOf, emit, openPage, screenshotDir, startHarness, type Harness } from "./harness";

// The values the test build that the harness serves was made with.
const config = pageConfig({ QUORVEL_BUILD_ENV: "test" }) as { apiBase: string; supabaseUrl: string };
const PASSWORD = "quorvel-dev";

let harness: Harness;
let service: DevService;
const pages: Page[] = [];

beforeAll(async () => {
  [harness, service] = await Promise.all([startHarness(), startDevService({ port: 0, password: PASSWORD })]);
});
afterEach(async () => {
  service.faults = {};
  for (const page of pages.splice(0)) await page.close();
});
afterAll(async () => {
  await harness?.close();
  await service?.close();
});

/** The native side's HTTP route: only the configured web app and backend, sent on to the stand-in. */
async function httpFetch(args: Record<string, unknown>) {
  const url = new URL(String(args.url));
  const allowed = [new URL(config.apiBase).origin, new URL(config.supabaseUrl).origin];
  if (!allowed.includes(url.origin)) throw new Error(`${url.origin} is not an allowed address`);
  const response = await fetch(service.url + url.pathname + url.search, {
    method: String(args.method),
    headers: args.headers as Record<string, string>,
    body: typeof args.body === "string" ? args.body : undefined,
    redirect: "manual",
  });
  const headers: Record<string, string> = {};
  response.headers.forEach((value, name) => (headers[name] = value));
  return { status: response.status, headers, body: await response.text() };
}

/** A signed-in session as the auth client stores it, made directly against the stand-in. */
async function storedSession(email: string): Promise<string> {
  const response = await fetch(`${service.url}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { apikey: "sb_publishable_standinservice00000000000000000", "content-type": "application/json" },
    body: JSON.stringify({ email, password: PASSWORD }),
  });
  return JSON.stringify(await response.json());
}

async function open(options: { session?: string; onOpen?: (url: string, page: Page) => void } = {}) {
  const opened = await openPage(harness.context);
  const { page } = opened;
  pages.push(page);
  // The native side, played here: the HTTP route to the stand-in and the browser.
  await page.exposeFunction("__hostHttpFetch", httpFetch);
  await page.exposeFunction("__hostOpenExternal", (args: Record<string, unknown>) => {
    options.onOpen?.(String(args.url), page);
    return null;
  });
  await page.addInitScript((session: string | null) => {
    const win = window as unknown as Record<string, (args: unknown) => unknown>;
    (window as unknown as Record<string, unknown>).__quorvelTestBridge = {
      commands: {
        app_info: { result: { version: "1.0.1", buildEnv: "test", scheme: "quorvel" } },
        prefs_load: { result: { noteMode: "sections", hideInserted: true } },
        session_get: { result: session },
        session_set: { result: null },
        session_delete: { result: null },
        prefs_save: { result: null },
        hotkey_status: { result: { combo: "Ctrl+Shift+E", active: true, conflict: false, allowlist: [] } },
        clear_clipboard: { result: null },
        set_panel_activatable: { result: null },
        test_result: { result: null },
        http_fetch: { answer: (args: unknown) => win.__hostHttpFetch!(args) },
        open_external: { answer: (args: unknown) => win.__hostOpenExternal!(args) },
      },
    };
  }, options.session ?? null);
  await page.goto(`${harness.baseUrl}/index.html`);
  return opened;
}

async function shot(page: Page, name: string) {
  // The start-up screen's fading copy is gone after 420 ms.
  await page.locator(".startup-fade").waitFor({ state: "detached" });
  await page.screenshot({ path: join(screenshotDir, `${name}.png`) });
}

async function signInWithPassword(page: Page, email: string) {
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password").fill(PASSWORD);
  await page.getByRole("button", { name: "Sign in" }).click();
}

describe("signing in against the stand-in web service", () => {
  it("password sign-in, the practice picker, then the panel of the chosen practice", async () => {
    const { page, problems } = await open();
    await page.getByText("Sign in to insert your notes into the patient record.").waitFor();
    await shot(page, "account-sign-in");

    await page.getByLabel("Email").fill("ada@clinic.test");
    await page.getByLabel("Password").fill("wrong password");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByText("Invalid login credentials").waitFor();

    await signInWithPassword(page, "ada@clinic.test");
    await page.getByRole("heading", { name: "Choose a practice" }).waitFor();
    expect(await page.locator(".practice-option").allInnerTexts()).toEqual([
      "Riverside Animal Hospital\nVeterinarian",
      "Hillcrest Veterinary Clinic\nAdmin",
      "Personal\nYour own notes",
    ]);
    await shot(page, "account-practice-picker");

    await page.getByRole("button", { name: /Hillcrest Veterinary Clinic/ }).click();
    await page.getByLabel("Search patients").waitFor();
    // The list of the chosen practice, from the stand-in.
    await page.getByText("Biscuit").first().waitFor();
    await shot(page, "account-panel");

    const saves = await callsOf(page, "prefs_save");
    expect(saves.at(-1)).toEqual({
      prefs: { noteMode: "sections", hideInserted: true, practiceSelection: service.data.practices[1]!.id },
    });
    // The session went to the vault, never into the preferences.
    expect((await callsOf(page, "session_set")).length).toBeGreaterThan(0);
    expect(JSON.stringify(saves)).not.toContain("access_token");
    expect(problems).toEqual([]);
  });

  it("a browser sign-in finishes when the sign-in link comes back", async () => {
    let link: string | null = null;
    const { page, problems } = await open({
      onOpen: (url) => {
        // The browser: the stand-in's provider page redirects to the program's sign-in link.
        void fetch(service.url + new URL(url).pathname + new URL(url).search, { redirect: "manual" }).then(
          (response) => (link = response.headers.get("location")),
        );
      },
    });
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.getByText("Finish signing in in your browser, then come back here.").waitFor();
    expect(await page.getByRole("button", { name: "Continue with Apple" }).isDisabled()).toBe(true);
    for (const name of ["Signing in…", "Join now", "Learn more", "Docs"]) {
      expect(await page.getByRole("button", { name }).isDisabled()).toBe(true);
    }
    await shot(page, "account-browser-pending");
    await expect.poll(() => link).toMatch(/^quorvel:\/\/auth\/callback\?code=/);

    await emit(page, "auth-callback", "quorvel://auth/other?code=nope");
    expect(await page.getByText("Finish signing in in your browser, then come back here.").isVisible()).toBe(true);
    await emit(page, "auth-callback", link);
    await page.getByRole("heading", { name: "Choose a practice" }).waitFor();
    expect(await page.getByText("Finish signing in in your browser").count()).toBe(0);
    expect(problems).toEqual([]);
  });

  it("Cancel ends a pending browser sign-in and enables the screen again", async () => {
    const { page } = await open();
    await page.getByRole("button", { name: "Continue with Apple" }).click();
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.getByText("Sign-in was cancelled").waitFor();
    expect(await page.getByRole("button", { name: "Continue with Google" }).isEnabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Sign in", exact: true }).isEnabled()).toBe(true);
  });

  it("a session revoked on the server signs the user out with the toast", async () => {
    const { page, problems } = await open();
    await signInWithPassword(page, "ada@clinic.test");
    await page.getByRole("heading", { name: "Choose a practice" }).waitFor();
    service.auth.revokeSessions("ada@clinic.test");
    await page.getByRole("button", { name: /Riverside Animal Hospital/ }).click();
    await page.getByText("You were signed out. Sign in again.").waitFor();
    await page.getByText("Sign in to insert your notes into the patient record.").waitFor();
    expect((await callsOf(page, "session_delete")).length).toBeGreaterThan(0);
    await shot(page, "account-signed-out-toast");
    await page.getByRole("button", { name: "Dismiss" }).click();
    expect(await page.getByText("You were signed out. Sign in again.").count()).toBe(0);
    expect(problems).toEqual([]);
  });

  it("an account that must accept the terms sees the finish-setup screen", async () => {
    const { page } = await open();
    await signInWithPassword(page, "new@clinic.test");
    await page.getByRole("heading", { name: "Finish setting up your account" }).waitFor();
    await shot(page, "account-finish-setup");
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.getByText("Signed out.").waitFor();
    await page.getByText("Sign in to insert your notes into the patient record.").waitFor();
  });

  it("a saved session starts behind the loading screen; a failing server shows the error screen", async () => {
    service.faults = { kind: "500", path: "/api/v1/practices/me", delayMs: 1500 };
    const { page } = await open({ session: await storedSession("ben@clinic.test") });
    await page.locator(".startup-line").waitFor();
    expect(await page.getByRole("progressbar", { name: "Refreshing" }).isVisible()).toBe(true);
    await shot(page, "account-loading");

    await page.getByText("The stand-in was told to fail").waitFor();
    await shot(page, "account-error");
    service.faults = {};
    await page.getByRole("button", { name: "Try again" }).click();
    await page.getByLabel("Search patients").waitFor();
  });
});
