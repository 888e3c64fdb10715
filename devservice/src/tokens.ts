// Signed, expiring access tokens (HS256 JSON web tokens) with node:crypto.
import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";

export interface AccessClaims {
  sub: string;
  email: string;
  session_id: string;
  iat: number;
  exp: number;
  aud: "authenticated";
  role: "authenticated";
}

const base64url = (data: Buffer | string) => Buffer.from(data).toString("base64url");

export function newSecret(): Buffer {
  return randomBytes(32);
}

export function signToken(claims: AccessClaims, secret: Buffer): string {
  const head = base64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
  const body = base64url(JSON.stringify(claims));
  const signature = createHmac("sha256", secret).update(`${head}.${body}`).digest();
  return `${head}.${body}.${base64url(signature)}`;
}

/** The claims of a token signed with `secret` that has not expired at `nowSeconds`; else null. */
export function verifyToken(token: string, secret: Buffer, nowSeconds: number): AccessClaims | null {
  const parts = token.split(".");
  if (parts.length !== 3) return null;
  const [head, body, signature] = parts as [string, string, string];
  const expected = createHmac("sha256", secret).update(`${head}.${body}`).digest();
  const given = Buffer.from(signature, "base64url");
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null;
  try {
    const header = JSON.parse(Buffer.from(head, "base64url").toString("utf8")) as { alg?: unknown };
    if (header.alg !== "HS256") return null;
    const claims = JSON.parse(Buffer.from(body, "base64url").toString("utf8")) as AccessClaims;
    if (typeof claims.exp !== "number" || claims.exp <= nowSeconds) return null;
    if (typeof claims.sub !== "string" || typeof claims.session_id !== "string") return null;
    return claims;
  } catch {
    return null;
  }
}

/** An opaque random token (refresh tokens, sign-in codes). */
export function opaqueToken(): string {
  return randomBytes(24).toString("base64url");
}
