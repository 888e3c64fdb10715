// The sign-in endpoints the page's auth client calls: password, refresh and PKCE
// code grants, the user, logout, and an authorize page standing in for the
// provider. Refresh tokens rotate; a used or revoked one is refused.
import { createHash } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Dataset, User } from "./data.js";
import { bearerToken, HttpFailure, readObject, sendJson } from "./http.js";
import { opaqueToken, signToken, verifyToken, type AccessClaims } from "./tokens.js";

export const AUTH_PREFIX = "/auth/v1";
const API_VERSION = { "X-Supabase-Api-Version": "2024-01-01" };
const CODE_LIFETIME_MS = 5 * 60_000;

export interface AuthSettings {
  secret: Buffer;
  /** The public client key every sign-in request carries. */
  anonKey: string;
  /** The password of every sample account. */
  password: string;
  accessTokenSeconds: number;
  /** Sign-in links the authorize page may redirect to. */
  redirects: string[];
  /** The account a browser sign-in signs in as. */
  providerEmail: string;
  now(): number;
}

interface SessionRecord {
  id: string;
  userId: string;
  revoked: boolean;
  /** Access tokens issued before this (ms) no longer count. */
  notBefore: number;
}

export class AuthService {
  private readonly sessions = new Map<string, SessionRecord>();
  /** Refresh token → session and whether it was used already. */
  private readonly refreshTokens = new Map<string, { sessionId: string; used: boolean }>();
  private readonly codes = new Map<string, { userId: string; challenge: string; method: string; expires: number }>();

  constructor(
    private readonly data: Dataset,
    readonly settings: AuthSettings,
  ) {}

  /** The user a bearer token stands for, or null when it is missing, forged, expired or revoked. */
  userOf(request: IncomingMessage): User | null {
    const token = bearerToken(request);
    if (!token) return null;
    const claims = verifyToken(token, this.settings.secret, Math.floor(this.settings.now() / 1000));
    if (!claims) return null;
    const session = this.sessions.get(claims.session_id);
    if (!session || session.revoked || claims.iat * 1000 < session.notBefore) return null;
    return this.data.users.find((user) => user.id === claims.sub) ?? null;
  }

  /** Test switch: every access token issued so far stops working (as if it had expired). */
  expireAccessTokens(): void {
    const now = this.settings.now() + 1000;
    for (const session of this.sessions.values()) session.notBefore = now;
  }

  /** Test switch: ends every session of the user (or of everyone); their refresh tokens are refused. */
  revokeSessions(email?: string): void {
    const user = email ? this.data.users.find((u) => u.email === email) : undefined;
    for (const session of this.sessions.values()) if (!email || session.userId === user?.id) session.revoked = true;
  }

  async handle(request: IncomingMessage, response: ServerResponse, url: URL): Promise<void> {
    try {
      await this.route(request, response, url);
    } catch (error: unknown) {
      if (!(error instanceof HttpFailure)) throw error;
      sendAuthError(response, error.status, error.code, error.message);
    }
  }

  private async route(request: IncomingMessage, response: ServerResponse, url: URL): Promise<void> {
    const path = url.pathname.slice(AUTH_PREFIX.length);
    if (request.method === "GET" && path === "/authorize") return this.authorize(response, url);
    if (request.headers.apikey !== this.settings.anonKey) {
      return sendAuthError(response, 401, "no_api_key", "Invalid API key");
    }
    if (request.method === "POST" && path === "/token") return this.token(request, response, url);
    if (request.method === "GET" && path === "/user") {
      const user = this.userOf(request);
      if (!user) return sendAuthError(response, 403, "bad_jwt", "invalid JWT: unable to parse or verify signature");
      return sendJson(response, 200, userJson(user), API_VERSION);
    }
    if (request.method === "POST" && path === "/logout") {
      const token = bearerToken(request);
      const claims = token ? verifyToken(token, this.settings.secret, Math.floor(this.settings.now() / 1000)) : null;
      const session = claims ? this.sessions.get(claims.session_id) : undefined;
      if (session) session.revoked = true;
      response.writeHead(204).end();
      return;
    }
    sendAuthError(response, 404, "not_found", "Not found");
  }

  private async token(request: IncomingMessage, response: ServerResponse, url: URL) {
    const body = await readObject(request);
    const grant = url.searchParams.get("grant_type");
    if (grant === "password") {
      const user = this.data.users.find(
        (u) => typeof body.email === "string" && u.email.toLowerCase() === body.email.toLowerCase(),
      );
      if (!user || body.password !== this.settings.password) {
        return sendAuthError(response, 400, "invalid_credentials", "Invalid login credentials");
      }
      return sendJson(response, 200, this.newSession(user), API_VERSION);
    }
    if (grant === "refresh_token") {
      const entry = typeof body.refresh_token === "string" ? this.refreshTokens.get(body.refresh_token) : undefined;
      const session = entry ? this.sessions.get(entry.sessionId) : undefined;
      if (!entry || !session || session.revoked) {
        return sendAuthError(response, 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
      }
      if (entry.used) return sendAuthError(response, 400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
      entry.used = true;
      const user = this.data.users.find((u) => u.id === session.userId)!;
      return sendJson(response, 200, this.issue(user, session), API_VERSION);
    }
    if (grant === "pkce") {
      const code = typeof body.auth_code === "string" ? this.codes.get(body.auth_code) : undefined;
      if (code) this.codes.delete(body.auth_code as string);
      const verifier = typeof body.code_verifier === "string" ? body.code_verifier : "";
      if (!code || code.expires < this.settings.now() || !challengeMatches(verifier, code.challenge, code.method)) {
        return sendAuthError(response, 400, "flow_state_not_found", "invalid flow state, no valid flow state found");
      }
      const user = this.data.users.find((u) => u.id === code.userId)!;
      return sendJson(response, 200, this.newSession(user), API_VERSION);
    }
    sendAuthError(response, 400, "unsupported_grant_type", "unsupported grant type");
  }

  /** Stands in for the provider's page: signs in the provider account and sends the browser back with a code. */
  private authorize(response: ServerResponse, url: URL) {
    const redirect = url.searchParams.get("redirect_to") ?? "";
    const challenge = url.searchParams.get("code_challenge") ?? "";
    const method = url.searchParams.get("code_challenge_method") ?? "";
    const provider = url.searchParams.get("provider");
    if (!this.settings.redirects.includes(redirect)) {
      return sendAuthError(response, 400, "validation_failed", "redirect_to is not an allowed sign-in link");
    }
    if (provider !== "google" && provider !== "apple") {
      return sendAuthError(response, 400, "validation_failed", "Unsupported provider: provider is not enabled");
    }
    if (challenge === "" || (method !== "s256" && method !== "plain")) {
      return sendAuthError(response, 400, "validation_failed", "PKCE flow requires code_challenge and code_challenge_method");
    }
    const user = this.data.users.find((u) => u.email === this.settings.providerEmail);
    if (!user) return sendAuthError(response, 500, "unexpected_failure", "The provider account does not exist");
    const code = opaqueToken();
    this.codes.set(code, { userId: user.id, challenge, method, expires: this.settings.now() + CODE_LIFETIME_MS });
    const target = new URL(redirect);
    target.searchParams.set("code", code);
    response.writeHead(302, { Location: target.toString(), "Cache-Control": "no-store" }).end();
  }

  private newSession(user: User) {
    const session: SessionRecord = { id: opaqueToken(), userId: user.id, revoked: false, notBefore: 0 };
    this.sessions.set(session.id, session);
    return this.issue(user, session);
  }

  private issue(user: User, session: SessionRecord) {
    const now = Math.floor(this.settings.now() / 1000);
    const claims: AccessClaims = {
      sub: user.id,
      email: user.email,
      session_id: session.id,
      iat: now,
      exp: now + this.settings.accessTokenSeconds,
      aud: "authenticated",
      role: "authenticated",
    };
    const refresh = opaqueToken();
    this.refreshTokens.set(refresh, { sessionId: session.id, used: false });
    return {
      access_token: signToken(claims, this.settings.secret),
      token_type: "bearer",
      expires_in: this.settings.accessTokenSeconds,
      expires_at: claims.exp,
      refresh_token: refresh,
      user: userJson(user),
    };
  }
}

function challengeMatches(verifier: string, challenge: string, method: string): boolean {
  if (verifier === "") return false;
  const computed = method === "plain" ? verifier : createHash("sha256").update(verifier).digest("base64url");
  return computed === challenge;
}

function userJson(user: User) {
  return {
    id: user.id,
    aud: "authenticated",
    role: "authenticated",
    email: user.email,
    app_metadata: { provider: "email" },
    user_metadata: { full_name: user.fullName, ...(user.avatarUrl ? { avatar_url: user.avatarUrl } : {}) },
    created_at: "2026-01-05T09:00:00Z",
  };
}

/** The sign-in protocol's error shape; its client reads `error_code` and `msg`, not the notes API's envelope. */
export function sendAuthError(response: ServerResponse, status: number, code: string, message: string) {
  sendJson(response, status, { code, error_code: code, msg: message }, API_VERSION);
}

export { HttpFailure };
