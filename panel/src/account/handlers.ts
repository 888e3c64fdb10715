/**
 * The account messages. Every one answers an account state
 * `{signedIn, email, displayName, avatarUrl, practice, practices, needsSetup?, revalidating?}`
 * (see ./state.ts) or an error result `{error, message?}` (messages/errors.ts):
 *
 * - "getAuthState" {} — the signed-out state when no session is stored; else the
 *   last known account from the snapshot with `revalidating: true` (the screens
 *   then send "revalidateAuth"); else as "revalidateAuth".
 * - "revalidateAuth" {} — the account as the server knows it now; the signed-out
 *   state when the session is gone. Errors: "network", "api".
 * - "signInWithPassword" {email, password} — errors "bad-request" ("email is
 *   required", "password is required"), "auth" (the auth service's message).
 * - "signInWithOAuth" {provider: "google" | "apple"} — opens the browser and waits
 *   for the sign-in link (at most 5 minutes); errors "bad-request" ("provider must
 *   be google or apple"), "auth" ("Sign-in was cancelled", "Sign-in timed out. Try
 *   again.", the provider's error description, ...).
 * - "signOut" {} — always the signed-out state.
 * - "selectPractice" {practiceId} — the account with that practice ("personal" for
 *   the user's own notes); errors "bad-request" ("practiceId is required", "Not a
 *   practice you belong to"), "signed-out", "network", "api".
 *
 * Any message may answer `{error: "signed-out"}` when the session is gone.
 */
import type { Message } from "../messages/dispatcher";
import type { Handlers } from "../messages/map";
import { ApiError, BadRequestError, SignedOutError, SignInError } from "../messages/errors";
import { AUTH_KEY } from "../storage/keys";
import { AUTH_SNAPSHOT_KEY } from "../data/caches";
import { SIGN_IN_CANCELLED } from "./launcher";
import type { AccountContext } from "./context";
import { accessToken, apiGet, storedSession } from "./session";
import {
  choosePractice,
  INSERTED_ENCOUNTERS_KEY,
  PERSONAL,
  practiceRecords,
  PRACTICE_SELECTION_KEY,
  profileOf,
  signedOutState,
  storedSnapshot,
  type AccountState,
  type AuthSnapshot,
  type PracticeRecord,
  type Profile,
} from "./state";

export const PRACTICES_PATH = "/api/v1/practices/me";
export const TERMS_PATH = "/api/v1/me/terms-status";
export const NOT_YOUR_PRACTICE = "Not a practice you belong to";
export const COULD_NOT_START = "Could not start sign-in";
export const NO_CODE = "Sign-in did not return a code";
const PROVIDERS = new Set(["google", "apple"]);

export type AccountMessageType =
  | "getAuthState"
  | "revalidateAuth"
  | "signInWithPassword"
  | "signInWithOAuth"
  | "signOut"
  | "selectPractice";

export function accountHandlers(ctx: AccountContext): Handlers<AccountMessageType> {
  return {
    getAuthState: () => getAuthState(ctx),
    revalidateAuth: () => revalidate(ctx),
    signInWithPassword: (message) => signInWithPassword(ctx, message),
    signInWithOAuth: (message) => signInWithOAuth(ctx, message),
    signOut: () => signOut(ctx),
    selectPractice: (message) => selectPractice(ctx, message),
  };
}

async function savedPractice(ctx: AccountContext): Promise<unknown> {
  return (await ctx.storage.local.get(PRACTICE_SELECTION_KEY))[PRACTICE_SELECTION_KEY];
}

async function profile(ctx: AccountContext): Promise<Profile> {
  return profileOf((await storedSession(ctx))?.user);
}

/** The user's practices with the choice rule applied; a changed choice is saved. */
async function practicesWithChoice(
  ctx: AccountContext,
  saved: unknown,
): Promise<{ practices: PracticeRecord[]; choice: string | null }> {
  const practices = practiceRecords(await apiGet(ctx, PRACTICES_PATH));
  if (!practices) throw new ApiError(200, "Request failed (200)");
  const choice = choosePractice(saved, practices);
  if (choice !== null && choice !== saved) await ctx.storage.local.set({ [PRACTICE_SELECTION_KEY]: choice });
  return { practices, choice };
}

async function needsSetup(ctx: AccountContext): Promise<boolean> {
  try {
    const terms = (await apiGet(ctx, TERMS_PATH)) as { tosAccepted?: unknown; ppAccepted?: unknown } | null;
    return terms?.tosAccepted === false || terms?.ppAccepted === false;
  } catch (error) {
    // Only a lost session matters here; the panel opens when the terms can't be read.
    if (error instanceof SignedOutError) throw error;
    return false;
  }
}

async function writeSnapshot(ctx: AccountContext, snapshot: AuthSnapshot): Promise<void> {
  await ctx.storage.session.set({ [AUTH_SNAPSHOT_KEY]: snapshot });
}

async function loadAccount(ctx: AccountContext): Promise<AccountState> {
  const saved = await savedPractice(ctx);
  const [{ practices, choice }, setup] = await Promise.all([practicesWithChoice(ctx, saved), needsSetup(ctx)]);
  if (saved !== undefined && choice !== saved) await ctx.caches.clear();
  const snapshot: AuthSnapshot = { ...(await profile(ctx)), practice: choice, practices, needsSetup: setup };
  await writeSnapshot(ctx, snapshot);
  return { signedIn: true, ...snapshot };
}

async function revalidate(ctx: AccountContext): Promise<AccountState> {
  try {
    if (!(await accessToken(ctx))) {
      await ctx.caches.clear();
      return signedOutState();
    }
    return await loadAccount(ctx);
  } catch (error) {
    if (error instanceof SignedOutError) return signedOutState();
    throw error;
  }
}

async function getAuthState(ctx: AccountContext): Promise<AccountState> {
  const stored = (await ctx.storage.local.get(AUTH_KEY))[AUTH_KEY];
  if (typeof stored !== "string") return signedOutState();
  const snapshot = storedSnapshot((await ctx.storage.session.get(AUTH_SNAPSHOT_KEY))[AUTH_SNAPSHOT_KEY]);
  if (snapshot) return { signedIn: true, ...snapshot, revalidating: true };
  return revalidate(ctx);
}

function requiredString(message: Message, name: string): string {
  const value = message[name];
  if (typeof value !== "string" || value.trim() === "") throw new BadRequestError(`${name} is required`);
  return value;
}

async function signInWithPassword(ctx: AccountContext, message: Message): Promise<AccountState> {
  const email = requiredString(message, "email").trim();
  const password = requiredString(message, "password");
  await ctx.caches.clear();
  const { error } = await (await ctx.client()).signInWithPassword({ email, password });
  if (error) throw new SignInError(error.message);
  return revalidate(ctx);
}

async function signInWithOAuth(ctx: AccountContext, message: Message): Promise<AccountState> {
  const provider = message.provider;
  if (typeof provider !== "string" || !PROVIDERS.has(provider)) {
    throw new BadRequestError("provider must be google or apple");
  }
  await ctx.caches.clear();
  const client = await ctx.client();
  const { data, error } = await client.signInWithOAuth({
    provider: provider as "google" | "apple",
    options: { redirectTo: ctx.launcher.redirectAddress, skipBrowserRedirect: true },
  });
  if (error || !data?.url) throw new SignInError(error?.message || COULD_NOT_START);

  let callback: string;
  try {
    callback = await ctx.launcher.launch(data.url);
  } catch (failure) {
    throw new SignInError(failure instanceof Error && failure.message !== "" ? failure.message : SIGN_IN_CANCELLED);
  }
  if (!callback) throw new SignInError(SIGN_IN_CANCELLED);

  const code = callbackCode(callback);
  if ("error" in code) throw new SignInError(code.error);
  const exchanged = await client.exchangeCodeForSession(code.code);
  if (exchanged.error) throw new SignInError(exchanged.error.message);
  return revalidate(ctx);
}

/** The code of a sign-in link, or the provider's reason for not giving one. */
export function callbackCode(url: string): { code: string } | { error: string } {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return { error: NO_CODE };
  }
  const query = parsed.searchParams;
  const fragment = new URLSearchParams(parsed.hash.replace(/^#/, ""));
  const code = query.get("code");
  if (code) return { code };
  const reason =
    query.get("error_description") || fragment.get("error_description") || query.get("error") || fragment.get("error");
  return { error: reason || NO_CODE };
}

async function signOut(ctx: AccountContext): Promise<AccountState> {
  try {
    await (await ctx.client()).signOut({ scope: "local" });
  } catch {
    // the local sign-out below is what counts
  }
  await ctx.storage.local.remove([AUTH_KEY, PRACTICE_SELECTION_KEY, INSERTED_ENCOUNTERS_KEY]);
  await ctx.caches.clear();
  await ctx.clearInsertState();
  ctx.launcher.cancel();
  return signedOutState();
}

async function selectPractice(ctx: AccountContext, message: Message): Promise<AccountState> {
  const practiceId = requiredString(message, "practiceId");
  const saved = await savedPractice(ctx);
  const { practices } = await practicesWithChoice(ctx, saved);
  if (practiceId !== PERSONAL && !practices.some((practice) => practice.id === practiceId)) {
    throw new BadRequestError(NOT_YOUR_PRACTICE);
  }
  if (practiceId !== saved) await ctx.caches.clear();
  await ctx.storage.local.set({ [PRACTICE_SELECTION_KEY]: practiceId });
  const snapshot: AuthSnapshot = { ...(await profile(ctx)), practice: practiceId, practices };
  await writeSnapshot(ctx, snapshot);
  return { signedIn: true, ...snapshot };
}
