import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RunningPanel } from "../../src/app/bootstrap";
import { startPanel } from "../../src/app/start";
import type { AccountState } from "../../src/account/state";
import type { HostWindow } from "../../src/bridge/select";
import type { Handler } from "../../src/messages/dispatcher";
import { screenFor } from "../../src/screens/account-controller";

const host = window as unknown as Window & HostWindow;
const P1 = "aaaaaaaa-0000-4000-8000-000000000001";
const SIGNED_OUT: AccountState = {
  signedIn: false, email: null, displayName: null, avatarUrl: null, practice: null, practices: [],
};
const account = (more: Partial<AccountState> = {}): AccountState => ({
  signedIn: true, email: "vet@clinic.test", displayName: null, avatarUrl: null, practice: P1,
  practices: [{ id: P1, name: "Riverside", role: "owner", isDefault: true }], ...more,
});

let running: RunningPanel | null = null;

/** Starts the page with the given account messages answered by the test. */
async function start(handlers: Record<string, Handler>) {
  host.__quorvelTestBridge = {
    commands: {
      app_info: { result: { version: "1.0.1", buildEnv: "prod", scheme: "quorvel" } },
      prefs_load: { result: {} },
      session_get: { result: null },
      hotkey_status: { result: { combo: "Ctrl+Shift+E", active: true, conflict: false, allowlist: [] } },
      open_external: { result: null },
    },
  };
  running = await startPanel(window, { handlers: () => handlers });
  await settle();
  return running!;
}

const settle = async () => {
  for (let i = 0; i < 8; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};
const text = () => document.getElementById("root")!.textContent ?? "";
const button = (label: string | RegExp) =>
  [...document.querySelectorAll("button")].find((b) =>
    typeof label === "string" ? b.textContent === label : label.test(b.textContent ?? ""),
  ) as HTMLButtonElement;
const toast = () => document.querySelector(".toast-text")?.textContent ?? null;

beforeEach(() => {
  document.body.innerHTML = '<div id="root"></div>';
});
afterEach(() => {
  running?.stop();
  running = null;
  delete host.__quorvelTestBridge;
  vi.useRealTimers();
});

describe("which screen an account state shows", () => {
  it.each([
    ["signed out", SIGNED_OUT, "sign-in"],
    ["terms not accepted", account({ needsSetup: true }), "setup"],
    ["practices but no choice", account({ practice: null }), "picker"],
    ["no practices", account({ practice: "personal", practices: [] }), "panel"],
    ["a chosen practice", account(), "panel"],
  ])("%s", (_name, state, screen) => {
    expect(screenFor(state)).toBe(screen);
  });
});

describe("start-up", () => {
  it.each([
    ["a network failure keeps it with a toast", { error: "network", message: "Can't reach quorvel. Check your connection and try again." }, "Can't reach quorvel right now. Showing your saved notes."],
    ["a server failure keeps it without one", { error: "api", status: 500, message: "Request failed (500)" }, null],
  ])("shows the saved account at once; while checking it, %s", async (_name, failure, shown) => {
    await start({
      getAuthState: () => ({ ...account(), revalidating: true }),
      revalidateAuth: () => failure,
      getCommands: () => ({ insertNext: "Ctrl+Shift+E" }),
    });
    expect(document.querySelector('[aria-label="Search patients"]')).not.toBeNull();
    expect(toast()).toBe(shown);
  });

  it("a check that finds the session gone signs out with a toast", async () => {
    await start({
      getAuthState: () => ({ ...account(), revalidating: true }),
      revalidateAuth: () => SIGNED_OUT,
      getCommands: () => ({ insertNext: null }),
    });
    expect(text()).toContain("Sign in to insert your notes into the patient record.");
    expect(toast()).toBe("You were signed out. Sign in again.");
  });

  it("an error shows the error screen whose Try again loads again", async () => {
    const answers: unknown[] = [{ error: "api", status: 500, message: "Request failed (500)" }, account()];
    await start({ getAuthState: () => answers.shift(), getCommands: () => ({ insertNext: null }) });
    expect(document.querySelector('[role="alert"]')?.textContent).toContain("Request failed (500)");
    button("Try again").click();
    await settle();
    expect(document.querySelector('[aria-label="Search patients"]')).not.toBeNull();
  });
});

describe("focus and visibility", () => {
  it.each([
    ["focus", "unfinished setup", true],
    ["visibility", "unfinished setup", true],
    ["focus", "finished setup", false],
    ["visibility", "finished setup", false],
  ])("on %s with %s the frame asks for the shortcut, and re-checks the account only while setup is unfinished", async (event, _setup, needsSetup) => {
    const sent: string[] = [];
    const answer = (type: string, result: unknown) => () => (sent.push(type), result);
    await start({
      getAuthState: answer("getAuthState", account({ needsSetup })),
      // The terms were accepted in the browser meanwhile.
      revalidateAuth: answer("revalidateAuth", account()),
      getCommands: answer("getCommands", { insertNext: null }),
    });
    if (needsSetup) expect(text()).toContain("Finish setting up your account");
    sent.length = 0;
    if (event === "focus") window.dispatchEvent(new Event("focus"));
    else document.dispatchEvent(new Event("visibilitychange"));
    await settle();
    expect(sent.sort()).toEqual(needsSetup ? ["getCommands", "getCommands", "revalidateAuth"] : ["getCommands"]);
    // Moved on by itself: the notes list.
    expect(document.querySelector('[aria-label="Search patients"]')).not.toBeNull();
  });
});

describe("sign-in screen", () => {
  it.each([
    ["an error result shows its text", { error: "auth", message: "Invalid login credentials" }, "Invalid login credentials"],
    ["a signed-out answer is not a sign-in", SIGNED_OUT, "Couldn't sign you in. Try again."],
    ["a signed-out error", { error: "signed-out" }, "You were signed out. Sign in again."],
  ])("%s", async (_name, result, shown) => {
    await start({ getAuthState: () => SIGNED_OUT, signInWithPassword: () => result });
    document.querySelector("form")!.dispatchEvent(new Event("submit", { cancelable: true }));
    await settle();
    expect(document.querySelector(".form-error")!.textContent).toBe(shown);
  });

  it.each([
    ["password", "signInWithPassword", () => document.querySelector("form")!.dispatchEvent(new Event("submit", { cancelable: true }))],
    ["browser", "signInWithOAuth", () => button(/Continue with Google/).click()],
  ])("a %s sign-in reads Signing in… with every control disabled while it runs, then applies the account", async (_kind, type, begin) => {
    let finish!: (state: AccountState) => void;
    const sent: unknown[] = [];
    const { services } = await start({
      getAuthState: () => SIGNED_OUT,
      [type]: (message) => {
        sent.push(message);
        // A browser sign-in is pending with the launcher until its link comes back.
        if (type === "signInWithOAuth") services.state.signInPending.value = true;
        return new Promise((resolve) => (finish = resolve));
      },
      getCommands: () => ({ insertNext: null }),
    });
    const email = document.querySelector<HTMLInputElement>('input[type="email"]')!;
    email.value = "vet@clinic.test";
    email.dispatchEvent(new Event("input"));
    await settle();
    begin();
    await settle();
    expect(button("Signing in…").disabled).toBe(true);
    const controls = [...document.querySelectorAll<HTMLButtonElement | HTMLInputElement>(".sign-in button, .sign-in input")];
    expect(controls.map((el) => el.textContent || el.type).filter((_, i) => !controls[i]!.disabled)).toEqual([]);
    expect(controls.map((el) => el.textContent)).toEqual(expect.arrayContaining(["Join now", "Learn more", "Docs"]));
    expect(sent).toEqual([
      type === "signInWithOAuth"
        ? { type, provider: "google" }
        : { type, email: "vet@clinic.test", password: "" },
    ]);
    services.state.signInPending.value = false;
    finish(account({ practice: null }));
    await settle();
    expect(text()).toContain("Choose a practice");
  });

  it("a browser sign-in pending in the launcher keeps the screen busy until it ends", async () => {
    const { services } = await start({ getAuthState: () => SIGNED_OUT });
    services.state.signInPending.value = true;
    await settle();
    expect(button("Signing in…").disabled).toBe(true);
    expect(button("Docs").disabled).toBe(true);
    services.state.signInPending.value = false;
    await settle();
    expect(button("Sign in").disabled).toBe(false);
    expect(button("Docs").disabled).toBe(false);
  });
});

describe("practice picker", () => {
  it("lists practices with role labels and the default tag; choosing shows Opening… and an error under the list", async () => {
    const P2 = "aaaaaaaa-0000-4000-8000-000000000002";
    let answer!: (result: unknown) => void;
    await start({
      getAuthState: () =>
        account({
          practice: null,
          practices: [
            { id: P1, name: "Riverside", role: "veterinarian", isDefault: true },
            { id: P2, name: "Hillcrest", role: "locum", isDefault: true },
          ],
        }),
      selectPractice: () => new Promise((resolve) => (answer = resolve)),
    });
    const options = [...document.querySelectorAll(".practice-option")].map((o) => o.textContent);
    expect(options).toEqual(["RiversideVeterinariandefault", "Hillcrestlocumdefault", "PersonalYour own notes"]);
    button(/Hillcrest/).click();
    await settle();
    expect(button(/Hillcrest/).textContent).toContain("Opening…");
    expect([...document.querySelectorAll<HTMLButtonElement>(".practice-option")].every((b) => b.disabled)).toBe(true);
    answer({ error: "bad-request", message: "Not a practice you belong to" });
    await settle();
    expect(text()).toContain("Not a practice you belong to");
    expect(button(/Hillcrest/).disabled).toBe(false);
  });
});

describe("toasts and connectivity", () => {
  it("one toast at a time, gone after 6 seconds or with Dismiss; offline until back online", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await start({ getAuthState: () => SIGNED_OUT });
    window.dispatchEvent(new Event("offline"));
    await settle();
    expect(toast()).toBe("You're offline. quorvel will catch up when you're back online.");
    expect(document.querySelector(".toast-area")!.getAttribute("aria-live")).toBe("polite");
    window.dispatchEvent(new Event("online"));
    await settle();
    expect(toast()).toBeNull();

    window.dispatchEvent(new Event("offline"));
    await settle();
    running!.services.state.signedOut.value!();
    // Not signed in: no toast for it, and the offline toast stays.
    await settle();
    expect(toast()).toBe("You're offline. quorvel will catch up when you're back online.");
    vi.advanceTimersByTime(6_000);
    await settle();
    expect(toast()).toBeNull();

    window.dispatchEvent(new Event("offline"));
    await settle();
    button("\u00d7").click();
    await settle();
    expect(toast()).toBeNull();
    expect(button("\u00d7")).toBeUndefined();
  });
});
