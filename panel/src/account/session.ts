// The access token, the authenticated notes API request, and clearing the stored
// session after the server refused it.
import { ApiError, NetworkError, SignedOutError } from "../messages/errors";
import { AUTH_KEY } from "../storage/keys";
import { loadAuthModule, type AccountContext } from "./context";
import { PERSONAL, PRACTICE_SELECTION_KEY } from "./state";

/** A token that expires sooner than this is refreshed before use. */
export const TOKEN_MARGIN_MS = 60_000;
export const REQUEST_FAILED = "Network request failed";

export interface StoredSession {
  access_token: string;
  refresh_token: string;
  /** Seconds since the epoch. */
  expires_at: number;
  user?: unknown;
}

/** The session as the auth client stored it, or null when there is none or it is unusable. */
export async function storedSession(ctx: AccountContext): Promise<StoredSession | null> {
  const text = (await ctx.storage.local.get(AUTH_KEY))[AUTH_KEY];
  if (typeof text !== "string") return null;
  try {
    const session = JSON.parse(text) as Partial<StoredSession> | null;
    if (
      session &&
      typeof session.access_token === "string" &&
      typeof session.refresh_token === "string" &&
      typeof session.expires_at === "number"
    ) {
      return session as StoredSession;
    }
  } catch {
    // not a session
  }
  return null;
}

const isFresh = (ctx: AccountContext, session: { expires_at?: number } | null | undefined) =>
  typeof session?.expires_at === "number" && session.expires_at * 1000 > ctx.now() + TOKEN_MARGIN_MS;

/**
 * A usable access token, refreshed when it expires within a minute; null when
 * there is no session or the server refused the refresh (the session is then
 * cleared). A refresh that could not reach the server raises NetworkError and
 * keeps the session.
 */
export async function accessToken(ctx: AccountContext): Promise<string | null> {
  // Read from storage: the client's own session read refreshes earlier than our margin.
  const current = await storedSession(ctx);
  if (!current) return null;
  if (isFresh(ctx, current)) return current.access_token;

  const client = await ctx.client();
  const read = await client.getSession();
  if (!read.error && isFresh(ctx, read.data.session)) return read.data.session!.access_token;
  // Either the client refreshed and failed (its failure is cached, so this sends
  // nothing more) or it had not tried yet: this gives the refresh's own outcome.
  const { data, error } = await client.refreshSession();
  if (error && (await loadAuthModule()).isAuthRetryableFetchError(error)) throw new NetworkError(error.message);
  if (error || !data.session) {
    await clearStoredSession(ctx);
    return null;
  }
  return data.session.access_token;
}

/** After a refused refresh or a 401: the session goes, and with it the account's caches. */
export async function clearStoredSession(ctx: AccountContext): Promise<void> {
  await ctx.storage.local.remove(AUTH_KEY);
  await ctx.caches.clear();
}

/** The saved practice choice, "personal" when none. */
export async function currentPractice(ctx: AccountContext): Promise<string> {
  const saved = (await ctx.storage.local.get(PRACTICE_SELECTION_KEY))[PRACTICE_SELECTION_KEY];
  return typeof saved === "string" && saved !== "" ? saved : PERSONAL;
}

/** A GET of the notes API with the user's token and practice; answers the envelope's `data`. */
export async function apiGet(ctx: AccountContext, path: string): Promise<unknown> {
  const token = await accessToken(ctx);
  if (!token) throw new SignedOutError();
  const practice = await currentPractice(ctx);
  let response: Response;
  try {
    response = await ctx.http(`${ctx.config.apiBase}${path}`, {
      method: "GET",
      headers: {
        Accept: "application/json",
        Authorization: `Bearer ${token}`,
        "X-Practice-Id": practice,
      },
      credentials: "omit",
    });
  } catch (error) {
    throw new NetworkError(error instanceof Error && error.message !== "" ? error.message : REQUEST_FAILED);
  }
  if (response.status === 401) {
    await clearStoredSession(ctx);
    throw new SignedOutError();
  }
  let body: unknown = undefined;
  try {
    body = JSON.parse(await response.text());
  } catch {
    // not JSON: counts as absent
  }
  const envelope =
    typeof body === "object" && body !== null ? (body as { ok?: unknown; data?: unknown; error?: unknown }) : null;
  if (!response.ok || !envelope || envelope.ok !== true) {
    const error =
      envelope?.ok === false && typeof envelope.error === "object" && envelope.error !== null
        ? (envelope.error as { message?: unknown; code?: unknown })
        : {};
    const message =
      typeof error.message === "string" && error.message !== ""
        ? error.message
        : `Request failed (${response.status})`;
    throw new ApiError(response.status, message, typeof error.code === "string" ? error.code : undefined);
  }
  return envelope.data;
}
