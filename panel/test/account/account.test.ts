import { afterEach, describe, expect, it, vi } from "vitest";
import { accountHandlers } from "../../src/account/handlers";
import { choosePractice, profileOf, type PracticeRecord } from "../../src/account/state";
import { dataHandlers } from "../../src/data/handlers";
import { createDispatcher } from "../../src/messages/dispatcher";
import { AUTH_KEY, CODE_VERIFIER_KEY } from "../../src/storage/keys";
import {
  json,
  ok,
  serviceRoute,

  signedInAccount,
  testAccount,
  USER,
  type TestAccount,
} from "../support/service-route";

const P1 = "aaaaaaaa-0000-4000-8000-000000000001";
const P2 = "aaaaaaaa-0000-4000-8000-000000000002";
const practice = (id: string, isDefault = false, role = "veterinarian"): PracticeRecord => ({
  id,
  name: `Practice ${id.slice(-1)}`,
  role,
  isDefault,
  activated: true,
  canSend: true,
});

const send = (account: TestAccount) => createDispatcher({ ...accountHandlers(account.ctx), ...dataHandlers(account.ctx) });
const local = async (account: TestAccount) => account.ctx.storage.local.get();
afterEach(() => vi.useRealTimers());
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A route whose practices and terms answer as given. */
function accountRoute(practices: PracticeRecord[] = [], terms = { tosAccepted: true, ppAccepted: true }) {
  return serviceRoute()
    .on("GET /api/v1/practices/me", ok(practices))
    .on("GET /api/v1/me/terms-status", ok(terms));
}

describe("access token", () => {
  it.each([
    ["59 seconds is refreshed first", 59, ["POST /auth/v1/token?grant_type=refresh_token"], true],
    ["61 seconds is used unchanged", 61, [], false],
  ])("a token expiring in %s", async (_name, seconds, authCalls, renewed) => {
    const account = signedInAccount(seconds, {}, accountRoute());
    const stored = JSON.parse((await local(account))[AUTH_KEY] as string);
    const state = await send(account)({ type: "revalidateAuth" });
    expect(state).toMatchObject({ signedIn: true, practice: "personal" });
    expect(account.route.authPaths()).toEqual(authCalls);
    const used = account.route.requests.find((r) => r.path === "/api/v1/practices/me")!.headers.authorization;
    expect(used === `Bearer ${stored.access_token}`).toBe(!renewed);
    const after = JSON.parse((await local(account))[AUTH_KEY] as string);
    expect(after.access_token === stored.access_token).toBe(!renewed);
  });

  it("a refresh refused by the server signs the user out and drops the session", async () => {
    const route = accountRoute().on(
      "POST /auth/v1/token?grant_type=refresh_token",
      json(400, { code: "refresh_token_not_found", msg: "Invalid Refresh Token: Refresh Token Not Found" }),
    );
    const account = signedInAccount(59, {}, route);
    await account.ctx.storage.session.set({ "encounters:personal": { pageSize: 20, page: { items: [] }, at: 1 } });
    expect(await send(account)({ type: "listEncounters", fresh: true })).toEqual({ error: "signed-out" });
    expect((await local(account))[AUTH_KEY]).toBeUndefined();
    expect(await account.ctx.storage.session.get()).toEqual({});
    expect(account.route.apiPaths()).toEqual([]);
  });

  it.each([
    ["no network", "network" as const],
    ["a server failure", json(503, { msg: "upstream unavailable" })],
  ])("a refresh that fails for %s keeps the session and reports network", async (_name, answer) => {
    const route = accountRoute().on("POST /auth/v1/token?grant_type=refresh_token", answer);
    vi.useFakeTimers();
    const account = signedInAccount(30, {}, route);
    const before = (await local(account))[AUTH_KEY];
    const reply = send(account)({ type: "revalidateAuth" });
    // The client retries a refresh that could not reach the server for up to 30 s.
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await reply).toEqual({
      error: "network",
      message: "Can't reach quorvel. Check your connection and try again.",
    });
    expect((await local(account))[AUTH_KEY]).toBe(before);
    // The second look used the client's remembered failure instead of asking again.
    const refreshes = account.route.authPaths().filter((p) => p.includes("refresh_token")).length;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(account.route.authPaths().length).toBe(refreshes);
  });

  it("no stored session is the signed-out state without a request", async () => {
    const account = testAccount(accountRoute());
    expect(await send(account)({ type: "revalidateAuth" })).toMatchObject({ signedIn: false, practices: [] });
    expect(await send(account)({ type: "getAuthState" })).toEqual({
      signedIn: false, email: null, displayName: null, avatarUrl: null, practice: null, practices: [],
    });
    expect(account.route.requests).toEqual([]);
  });
});

describe("authenticated request", () => {
  it("sends the token, the practice and JSON accept headers, without credentials", async () => {
    const route = serviceRoute().on("GET /api/v1/transcriptions", ok({ items: [], pagination: {} }));
    const account = signedInAccount(3600, { practiceSelection: P1 }, route);
    await send(account)({ type: "listEncounters", fresh: true });
    const request = route.requests[0]!;
    expect(request.url).toBe("https://app.test/api/v1/transcriptions");
    expect(request.method).toBe("GET");
    expect(request.headers).toMatchObject({ accept: "application/json", "x-practice-id": P1 });
    expect(request.headers.authorization).toMatch(/^Bearer access-\d+$/);
    expect(request.headers.cookie).toBeUndefined();
  });

  it.each([
    ["a refusal with the server's message", json(403, { ok: false, error: { message: "No access", code: "forbidden" } }),
      { error: "api", status: 403, message: "No access", code: "forbidden" }],
    ["a failure without an envelope", { status: 502, headers: {}, body: "<html>Bad gateway</html>" },
      { error: "api", status: 502, message: "Request failed (502)" }],
    ["a success whose body is not JSON", { status: 200, headers: {}, body: "hello" },
      { error: "api", status: 200, message: "Request failed (200)" }],
    ["a success whose envelope is not ok", json(200, { ok: "yes", data: {} }),
      { error: "api", status: 200, message: "Request failed (200)" }],
    ["a success without a list of items", ok({ items: "none" }),
      { error: "api", status: 200, message: "Request failed (200)" }],
    ["an unreachable server", "network" as const,
      { error: "network", message: "Can't reach quorvel. Check your connection and try again." }],
  ])("%s", async (_name, answer, expected) => {
    const account = signedInAccount(3600, {}, serviceRoute().on("GET /api/v1/transcriptions", answer));
    expect(await send(account)({ type: "listEncounters", fresh: true })).toMatchObject(expected);
    expect(typeof (await local(account))[AUTH_KEY]).toBe("string");
  });

  it("a 401 removes the session and the caches and answers signed-out", async () => {
    const route = serviceRoute().on("GET /api/v1/transcriptions", json(401, { ok: false, error: { message: "Bad token" } }));
    const account = signedInAccount(3600, {}, route);
    await account.ctx.storage.session.set({ authSnapshot: { practices: [] }, "notes:x": {} });
    expect(await send(account)({ type: "listEncounters", fresh: true })).toEqual({ error: "signed-out" });
    expect((await local(account))[AUTH_KEY]).toBeUndefined();
    expect(await account.ctx.storage.session.get()).toEqual({});
  });
});

describe("practice choice", () => {
  const one = [practice(P1, true), practice(P2)];
  const two = [practice(P1, true), practice(P2, true)];
  it.each([
    ["no practices", undefined, [], "personal"],
    ["saved personal", "personal", one, "personal"],
    ["saved and still a member", P2, one, P2],
    ["saved but no longer a member", "bbbbbbbb-0000-4000-8000-000000000009", one, "personal"],
    ["nothing saved, one default", undefined, one, P1],
    ["nothing saved, two defaults", undefined, two, null],
    ["nothing saved, no default", undefined, [practice(P1)], null],
  ])("%s", (_name, saved, practices, expected) => {
    expect(choosePractice(saved, practices as PracticeRecord[])).toBe(expected);
  });

  it.each([
    ["one default is chosen and saved", [practice(P1, true), practice(P2)], undefined, P1, P1],
    ["two defaults leave the choice open", [practice(P1, true), practice(P2, true)], undefined, null, undefined],
    ["a lost practice becomes personal", [practice(P2)], P1, "personal", "personal"],
    ["a user without practices gets personal", [], undefined, "personal", "personal"],
  ])("revalidating: %s", async (_name, practices, saved, chosen, stored) => {
    const prefs = saved ? { practiceSelection: saved } : {};
    const account = signedInAccount(3600, prefs, accountRoute(practices));
    await account.ctx.storage.session.set({ "encounters:x": { pageSize: 20, page: { items: [] }, at: 0 } });
    const state = await send(account)({ type: "revalidateAuth" });
    expect(state).toMatchObject({ signedIn: true, practice: chosen, practices, needsSetup: false });
    expect((await local(account)).practiceSelection).toBe(stored);
    // A saved choice that changed starts the account's caches afresh.
    const session = await account.ctx.storage.session.get();
    expect("encounters:x" in session).toBe(saved === undefined);
    expect(session.authSnapshot).toMatchObject({ practice: chosen, practices, email: USER.email });
  });

  it("selectPractice saves the choice, clears the caches on a change and refuses strangers", async () => {
    const account = signedInAccount(3600, { practiceSelection: P1 }, accountRoute([practice(P1), practice(P2)]));
    const sendIt = send(account);
    await account.ctx.storage.session.set({ ["encounters:" + P1]: { pageSize: 20, page: { items: [] }, at: 0 } });
    expect(await sendIt({ type: "selectPractice", practiceId: " " })).toEqual({ error: "bad-request", message: "practiceId is required" });
    expect(await sendIt({ type: "selectPractice", practiceId: "cccccccc-0000-4000-8000-000000000003" })).toEqual({
      error: "bad-request",
      message: "Not a practice you belong to",
    });
    expect(await account.ctx.storage.session.get()).toHaveProperty("encounters:" + P1);
    const state = await sendIt({ type: "selectPractice", practiceId: P2 });
    expect(state).toEqual({
      signedIn: true,
      email: USER.email,
      displayName: "Dr. Ada Lane",
      avatarUrl: "https://img.test/a.png",
      practice: P2,
      practices: [practice(P1), practice(P2)],
    });
    expect((await local(account)).practiceSelection).toBe(P2);
    const session = await account.ctx.storage.session.get();
    expect(Object.keys(session)).toEqual(["authSnapshot"]);
    expect(await sendIt({ type: "selectPractice", practiceId: "personal" })).toMatchObject({ practice: "personal" });
  });
});

describe("account state", () => {
  it.each([
    ["full name, https avatar", { full_name: " Ada ", name: "x", avatar_url: " https://a/p.png " }, "Ada", "https://a/p.png"],
    ["name and picture as fallbacks", { full_name: "  ", name: "Bo", picture: "HTTPS://b/p.png" }, "Bo", "HTTPS://b/p.png"],
    ["a picture not on https is dropped", { avatar_url: "http://a/p.png" }, null, null],
    ["no metadata", undefined, null, null],
  ])("profile: %s", (_name, meta, displayName, avatarUrl) => {
    expect(profileOf({ email: "a@b.test", user_metadata: meta })).toEqual({ email: "a@b.test", displayName, avatarUrl });
  });

  it.each([
    ["privacy policy not accepted", ok({ tosAccepted: true, ppAccepted: false }), { signedIn: true, needsSetup: true }],
    ["terms not accepted", ok({ tosAccepted: false, ppAccepted: true }), { signedIn: true, needsSetup: true }],
    ["terms request failed", json(500, { ok: false, error: { message: "boom" } }), { signedIn: true, needsSetup: false }],
    ["terms request unreachable", "network" as const, { signedIn: true, needsSetup: false }],
    ["terms request says signed out", json(401, {}), { signedIn: false }],
  ])("needsSetup: %s", async (_name, terms, expected) => {
    const route = accountRoute([practice(P1, true)]).on("GET /api/v1/me/terms-status", terms);
    const account = signedInAccount(3600, {}, route);
    expect(await send(account)({ type: "revalidateAuth" })).toMatchObject(expected);
  });

  it("getAuthState answers the snapshot while it is checked again, else asks the server", async () => {
    const account = signedInAccount(3600, {}, accountRoute([practice(P1, true)]));
    const sendIt = send(account);
    const fetched = await sendIt({ type: "getAuthState" });
    expect(fetched).toMatchObject({ signedIn: true, practice: P1 });
    expect(fetched).not.toHaveProperty("revalidating");
    const requestsSoFar = account.route.requests.length;
    await account.ctx.storage.session.set({ authSnapshot: { email: "a@b.test", practice: P1, practices: [practice(P1)] } });
    expect(await sendIt({ type: "getAuthState" })).toEqual({
      signedIn: true,
      email: "a@b.test",
      displayName: null,
      avatarUrl: null,
      practice: P1,
      practices: [practice(P1)],
      revalidating: true,
    });
    expect(account.route.requests.length).toBe(requestsSoFar);
  });
});

describe("signing in with a password", () => {
  it.each([
    [{ password: "pw" }, "email is required"],
    [{ email: "  ", password: "pw" }, "email is required"],
    [{ email: "a@b.test", password: 5 }, "password is required"],
  ])("%j is refused", async (args, message) => {
    const account = testAccount();
    expect(await send(account)({ type: "signInWithPassword", ...args })).toEqual({ error: "bad-request", message });
    expect(account.route.requests).toEqual([]);
  });

  it("signs in with the trimmed e-mail, clears old caches and answers the account", async () => {
    const account = testAccount(accountRoute([practice(P1, true)]));
    await account.ctx.storage.session.set({ "notes:old": {}, noteCursor: {} });
    const state = await send(account)({ type: "signInWithPassword", email: " vet@clinic.test ", password: "pw" });
    expect(state).toMatchObject({ signedIn: true, email: USER.email, displayName: "Dr. Ada Lane", practice: P1 });
    const signIn = account.route.requests[0]!;
    expect(signIn.path).toBe("/auth/v1/token?grant_type=password");
    expect(JSON.parse(signIn.body!)).toMatchObject({ email: "vet@clinic.test", password: "pw" });
    expect(signIn.headers.apikey).toBe("sb_publishable_testkey0000000000000000000000000");
    expect(typeof (await local(account))[AUTH_KEY]).toBe("string");
    expect(Object.keys(await account.ctx.storage.session.get())).toEqual(["authSnapshot"]);
  });

  it("a refused sign-in answers the service's message", async () => {
    const route = serviceRoute().on(
      "POST /auth/v1/token?grant_type=password",
      json(400, { code: "invalid_credentials", msg: "Invalid login credentials" }),
    );
    const account = testAccount(route);
    expect(await send(account)({ type: "signInWithPassword", email: "a@b.test", password: "bad" })).toEqual({
      error: "auth",
      message: "Invalid login credentials",
    });
    expect((await local(account))[AUTH_KEY]).toBeUndefined();
  });
});

describe("signing in through the browser", () => {
  async function startBrowserSignIn(route = accountRoute([practice(P1, true)])) {
    const account = testAccount(route);
    const answer = send(account)({ type: "signInWithOAuth", provider: "google" });
    for (let i = 0; i < 20 && account.opened.length === 0; i++) await flush();
    return { account, answer };
  }

  it("opens the provider's page and finishes with the code of the sign-in link", async () => {
    const { account, answer } = await startBrowserSignIn();
    const opened = new URL(account.opened[0]!);
    expect(opened.origin + opened.pathname).toBe("https://backend.test/auth/v1/authorize");
    expect(opened.searchParams.get("provider")).toBe("google");
    expect(opened.searchParams.get("redirect_to")).toBe("quorvel://auth/callback");
    expect(opened.searchParams.get("code_challenge_method")).toBe("s256");
    const verifier = (await local(account))[CODE_VERIFIER_KEY];
    expect(typeof verifier).toBe("string");
    // Only the session and the verifier live in the page's storage.
    expect(Object.keys(await local(account)).filter((key) => key.startsWith("quorvel-"))).toEqual([CODE_VERIFIER_KEY]);

    expect(account.ctx.launcher.handleCallback("quorvel://auth/callback/?code=the-code")).toBe(true);
    expect(await answer).toMatchObject({ signedIn: true, practice: P1 });
    const exchange = account.route.requests.find((r) => r.path === "/auth/v1/token?grant_type=pkce")!;
    expect(JSON.parse(exchange.body!)).toEqual({ auth_code: "the-code", code_verifier: JSON.parse(verifier as string) });
    expect((await local(account))[CODE_VERIFIER_KEY]).toBeUndefined();
  });

  it.each([
    ["quorvel://auth/callback?error=access_denied&error_description=User+said+no", "User said no"],
    ["quorvel://auth/callback#error=server_error&error_description=Provider+down", "Provider down"],
    ["quorvel://auth/callback?error=access_denied", "access_denied"],
    ["quorvel://auth/callback", "Sign-in did not return a code"],
  ])("a sign-in link without a code (%s) fails with its reason", async (link, message) => {
    const { account, answer } = await startBrowserSignIn();
    account.ctx.launcher.handleCallback(link);
    expect(await answer).toEqual({ error: "auth", message });
    expect(account.route.authPaths()).toEqual([]);
  });

  it("a link for another path is ignored; Cancel ends the wait", async () => {
    const { account, answer } = await startBrowserSignIn();
    expect(account.ctx.launcher.handleCallback("quorvel://auth/other?code=x")).toBe(false);
    expect(account.ctx.launcher.pending).toBe(true);
    account.ctx.launcher.cancel();
    expect(await answer).toEqual({ error: "auth", message: "Sign-in was cancelled" });
  });

  it("refuses other providers", async () => {
    const account = testAccount();
    expect(await send(account)({ type: "signInWithOAuth", provider: "github" })).toEqual({
      error: "bad-request",
      message: "provider must be google or apple",
    });
    expect(account.opened).toEqual([]);
  });
});

describe("signing out", () => {
  it("removes the session, the practice and the inserted notes, keeps the view preferences", async () => {
    const prefs = {
      practiceSelection: P1,
      insertedEncounters: [P2],
      noteMode: "whole",
      hideInserted: true,
      confirmFirstInsert: true,
      coachDismissed: true,
      confirmPromptSeen: true,
    };
    const account = signedInAccount(3600, prefs, serviceRoute());
    await account.ctx.storage.session.set({ authSnapshot: { practices: [] }, noteCursor: {}, "notes:a": {} });
    const pending = account.ctx.launcher.launch("https://backend.test/auth/v1/authorize").catch((e: Error) => e.message);
    expect(await send(account)({ type: "signOut" })).toMatchObject({ signedIn: false, practice: null });
    expect(await local(account)).toEqual({
      noteMode: "whole",
      hideInserted: true,
      confirmFirstInsert: true,
      coachDismissed: true,
      confirmPromptSeen: true,
    });
    expect(await account.ctx.storage.session.get()).toEqual({});
    expect(account.clearedInsertState).toBe(1);
    expect(await pending).toBe("Sign-in was cancelled");
    expect(account.route.authPaths()).toEqual(["POST /auth/v1/logout?scope=local"]);
  });

  it("signs out even when the service can't be reached", async () => {
    const account = signedInAccount(3600, {}, serviceRoute().on("POST /auth/v1/logout?scope=local", "network"));
    expect(await send(account)({ type: "signOut" })).toMatchObject({ signedIn: false });
    expect((await local(account))[AUTH_KEY]).toBeUndefined();
  });
});

