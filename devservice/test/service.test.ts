import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { after, before, describe, it } from "node:test";
import { uuidFor } from "../src/data.js";
import { DEFAULT_ANON_KEY, DEFAULT_PASSWORD, startDevService, type DevService } from "../src/server.js";

let service: DevService;
before(async () => {
  service = await startDevService({ port: 0 });
});
after(() => service.close());

const RIVERSIDE = uuidFor("practice/riverside");
const HILLCREST = uuidFor("practice/hillcrest");

async function call(path: string, init: RequestInit & { headers?: Record<string, string> } = {}) {
  const response = await fetch(service.url + path, { redirect: "manual", ...init });
  const text = await response.text();
  let body: any = null;
  try {
    body = JSON.parse(text);
  } catch {
    body = text;
  }
  return { status: response.status, body, headers: response.headers };
}

const authPost = (path: string, body: unknown, key = DEFAULT_ANON_KEY) =>
  call(`/auth/v1${path}`, {
    method: "POST",
    headers: { apikey: key, "content-type": "application/json" },
    body: typeof body === "string" ? body : JSON.stringify(body),
  });

async function signIn(email = "ada@clinic.test") {
  const { status, body } = await authPost("/token?grant_type=password", { email, password: DEFAULT_PASSWORD });
  assert.equal(status, 200);
  return body as { access_token: string; refresh_token: string; expires_at: number; user: { email: string } };
}

const api = (path: string, token: string | null, practice = "personal") =>
  call(`/api/v1${path}`, {
    headers: { accept: "application/json", "x-practice-id": practice, ...(token ? { authorization: `Bearer ${token}` } : {}) },
  });

describe("sign-in endpoints", () => {
  it("password grant issues a signed, expiring session; wrong passwords and keys are refused", async () => {
    const session = await signIn();
    assert.equal(session.user.email, "ada@clinic.test");
    assert.ok(session.expires_at > Date.now() / 1000 + 3000);
    assert.equal(session.access_token.split(".").length, 3);
    const wrong = await authPost("/token?grant_type=password", { email: "ada@clinic.test", password: "nope" });
    assert.deepEqual([wrong.status, wrong.body.code, wrong.body.msg], [400, "invalid_credentials", "Invalid login credentials"]);
    const noKey = await authPost("/token?grant_type=password", { email: "ada@clinic.test", password: DEFAULT_PASSWORD }, "other");
    assert.equal(noKey.status, 401);
  });

  it("refresh tokens rotate: each works once, and not after the session was revoked", async () => {
    const session = await signIn();
    const renewed = await authPost("/token?grant_type=refresh_token", { refresh_token: session.refresh_token });
    assert.equal(renewed.status, 200);
    assert.notEqual(renewed.body.refresh_token, session.refresh_token);
    const reused = await authPost("/token?grant_type=refresh_token", { refresh_token: session.refresh_token });
    assert.deepEqual([reused.status, reused.body.code], [400, "refresh_token_already_used"]);
    service.auth.revokeSessions("ada@clinic.test");
    const revoked = await authPost("/token?grant_type=refresh_token", { refresh_token: renewed.body.refresh_token });
    assert.deepEqual([revoked.status, revoked.body.code], [400, "refresh_token_not_found"]);
    assert.equal((await api("/practices/me", renewed.body.access_token)).status, 401);
  });

  it("the authorize page sends the browser back with a code that the verifier exchanges once", async () => {
    const verifier = randomBytes(32).toString("hex");
    const challenge = createHash("sha256").update(verifier).digest("base64url");
    const query = new URLSearchParams({
      provider: "google",
      redirect_to: "quorvel://auth/callback",
      code_challenge: challenge,
      code_challenge_method: "s256",
    });
    const page = await call(`/auth/v1/authorize?${query}`);
    assert.equal(page.status, 302);
    const link = new URL(page.headers.get("location")!);
    assert.equal(`${link.protocol}//${link.host}${link.pathname}`, "quorvel://auth/callback");
    const code = link.searchParams.get("code")!;
    const bad = await authPost("/token?grant_type=pkce", { auth_code: code, code_verifier: "wrong" });
    assert.equal(bad.status, 400);
    // A failed attempt burns the code too.
    const again = await authPost("/token?grant_type=pkce", { auth_code: code, code_verifier: verifier });
    assert.equal(again.status, 400);

    const second = new URL((await call(`/auth/v1/authorize?${query}`)).headers.get("location")!).searchParams.get("code");
    const good = await authPost("/token?grant_type=pkce", { auth_code: second, code_verifier: verifier });
    assert.equal(good.status, 200);
    assert.equal(good.body.user.email, "ada@clinic.test");
  });

  it("refuses sign-in links that are not on its list, and unknown providers", async () => {
    for (const [redirect, provider] of [["https://evil.test/callback", "google"], ["quorvel://auth/callback", "github"]]) {
      const query = new URLSearchParams({ provider: provider!, redirect_to: redirect!, code_challenge: "x", code_challenge_method: "s256" });
      const page = await call(`/auth/v1/authorize?${query}`);
      assert.equal(page.status, 400);
      assert.equal(page.headers.get("location"), null);
    }
  });

  it("answers its errors in the sign-in protocol's own shape, never the notes API's envelope", async () => {
    const tooLarge = await authPost("/token?grant_type=password", { email: "ada@clinic.test", password: "x".repeat(70 * 1024) });
    assert.deepEqual([tooLarge.status, tooLarge.body.code, tooLarge.body.msg], [413, "payload_too_large", "Request body too large"]);
    const malformed = await authPost("/token?grant_type=password", "{not json");
    assert.deepEqual([malformed.status, malformed.body.code, malformed.body.ok], [400, "bad_json", undefined]);
    try {
      service.faults = { kind: "500", path: "/auth/v1/token" };
      const failed = await authPost("/token?grant_type=password", { email: "ada@clinic.test", password: DEFAULT_PASSWORD });
      assert.deepEqual([failed.status, failed.body.error_code, typeof failed.body.msg, failed.body.ok], [500, "unexpected_failure", "string", undefined]);
    } finally {
      service.faults = {};
    }
  });

  it("logout ends the session", async () => {
    const session = await signIn("ben@clinic.test");
    const out = await call("/auth/v1/logout?scope=local", {
      method: "POST",
      headers: { apikey: DEFAULT_ANON_KEY, authorization: `Bearer ${session.access_token}` },
    });
    assert.equal(out.status, 204);
    assert.equal((await api("/practices/me", session.access_token)).status, 401);
  });
});

describe("notes API", () => {
  it("answers 401 without a valid token: none, forged, expired", async () => {
    const session = await signIn("ben@clinic.test");
    const [head, body] = session.access_token.split(".");
    const forged = `${head}.${body}.${Buffer.from("x".repeat(32)).toString("base64url")}`;
    for (const token of [null, forged, "not-a-token"]) {
      const answer = await api("/practices/me", token);
      assert.deepEqual([answer.status, answer.body.ok], [401, false]);
    }
    service.auth.expireAccessTokens();
    assert.equal((await api("/practices/me", session.access_token)).status, 401);
  });

  it("lists practices with roles and defaults, and the terms status", async () => {
    const { access_token } = await signIn("ben@clinic.test");
    const practices = await api("/practices/me", access_token);
    assert.deepEqual(
      practices.body.data.map((p: any) => [p.name, p.role, p.isDefault]),
      [["Riverside Animal Hospital", "owner", true], ["Hillcrest Veterinary Clinic", "receptionist", false]],
    );
    const terms = await api("/me/terms-status", (await signIn("new@clinic.test")).access_token);
    assert.deepEqual(terms.body, { ok: true, data: { tosAccepted: true, ppAccepted: false } });
  });

  it("shows only the practice's own data, and only to its members", async () => {
    const sam = (await signIn("sam@clinic.test")).access_token;
    const refused = await api("/transcriptions", sam, RIVERSIDE);
    assert.deepEqual([refused.status, refused.body.error.code], [403, "forbidden"]);
    const ada = (await signIn()).access_token;
    const riverside = await api("/transcriptions?page=3&pageSize=20", ada, RIVERSIDE);
    assert.deepEqual(riverside.body.data.pagination, { page: 3, pageSize: 20, totalCount: 45, totalPages: 3 });
    assert.equal(riverside.body.data.items.length, 5);
    const hillcrest = await api("/transcriptions", ada, HILLCREST);
    const ids = new Set(hillcrest.body.data.items.map((item: any) => item.id));
    assert.ok(!riverside.body.data.items.some((item: any) => ids.has(item.id)));
    const other = await api(`/transcriptions/${riverside.body.data.items[0].id}`, ada, HILLCREST);
    assert.equal(other.status, 404);
  });

  it("serves notes with their discharge texts and an encounter whose only note is inactive", async () => {
    const ada = (await signIn()).access_token;
    const list = (await api("/transcriptions?pageSize=100", ada, RIVERSIDE)).body.data.items;
    const statuses = new Set(list.map((item: any) => item.status));
    for (const status of ["completed", "queued", "transcribing", "analyzing", "error", "awaiting_credit"]) assert.ok(statuses.has(status), status);
    const finished = list.filter((item: any) => item.status === "completed");
    const notes = await api(`/transcriptions/${finished[0].id}/soap-notes`, ada, RIVERSIDE);
    const active = notes.body.data.items.find((n: any) => n.isActive);
    const note = (await api(`/transcriptions/${finished[0].id}/soap-notes/${active.id}`, ada, RIVERSIDE)).body.data;
    for (const heading of ["## Subjective", "## Objective", "## Assessment", "## Plan"]) assert.ok(note.renderedMarkdown.includes(heading));
    assert.equal(typeof note.encounterDetails.patientName, "string");
    const withoutActive = [];
    for (const item of finished) {
      const items = (await api(`/transcriptions/${item.id}/soap-notes`, ada, RIVERSIDE)).body.data.items;
      if (!items.some((n: any) => n.isActive)) withoutActive.push(item.id);
    }
    assert.equal(withoutActive.length, 1);
  });

  it("carries the discharge text in every form the panel reads, the empty own field next to a block included", async () => {
    const ada = (await signIn()).access_token;
    const forms = new Set<string>();
    for (const item of (await api("/transcriptions?pageSize=100", ada, RIVERSIDE)).body.data.items) {
      if (!item.hasSoapNote) continue;
      const notes = (await api(`/transcriptions/${item.id}/soap-notes`, ada, RIVERSIDE)).body.data.items;
      const active = notes.find((n: any) => n.isActive);
      const note = (await api(`/transcriptions/${item.id}/soap-notes/${active.id}`, ada, RIVERSIDE)).body.data;
      const block = note.contentBlocks.some((b: any) => b.type === "discharge_notes" && b.content !== "");
      if (note.dischargeMarkdown === "" && block) forms.add("empty own field beside a block");
      else if (note.dischargeMarkdown) forms.add("own field");
      else if (block) forms.add("block");
      else if (note.structuredSoapJson.dischargeNotes) forms.add("structured");
    }
    assert.deepEqual([...forms].sort(), ["block", "empty own field beside a block", "own field", "structured"]);
  });

  it("searches patients and notes within the practice", async () => {
    const ada = (await signIn()).access_token;
    const found = (await api("/search?q=biscuit", ada, RIVERSIDE)).body.data;
    assert.deepEqual(found.patients.map((p: any) => p.name), ["Biscuit"]);
    assert.ok(found.encounters.length > 0);
    const text = (await api("/search?q=bland%20diet", ada, RIVERSIDE)).body.data;
    assert.match(text.encounters[0].snippet, /bland diet/i);
  });

  it("answers bad input with the envelope's error", async () => {
    const ada = (await signIn()).access_token;
    const known = (await api("/transcriptions", ada, RIVERSIDE)).body.data.items[0].id;
    const cases: [string, number, string][] = [
      ["/transcriptions/not-a-uuid", 400, "id must be a UUID"],
      ["/transcriptions/%E0%A4%A", 400, "id must be a UUID"],
      [`/transcriptions/${known}/soap-notes/%zz`, 400, "note id must be a UUID"],
      ["/transcriptions?page=0", 400, "page must be a positive integer"],
      ["/transcriptions?patientId=../../x", 400, "patientId must be a UUID"],
      [`/search?q=${"a".repeat(201)}`, 400, "q must be at most 200 characters"],
      ["/nothing/here", 404, "Not found"],
    ];
    for (const [path, status, message] of cases) {
      const answer = await api(path, ada, RIVERSIDE);
      assert.deepEqual([answer.status, answer.body.ok, answer.body.error.message], [status, false, message], path);
    }
    const badPractice = await api("/transcriptions", ada, "riverside");
    assert.equal(badPractice.status, 400);
    const unknown = await call("/elsewhere");
    assert.deepEqual([unknown.status, unknown.body.ok], [404, false]);
  });
});

describe("fault switches", () => {
  it("answers 500, a non-JSON body, waits, or drops the connection", async () => {
    const ada = (await signIn()).access_token;
    try {
      service.faults = { kind: "500", path: "/api/v1/transcriptions" };
      const failed = await api("/transcriptions", ada);
      assert.deepEqual([failed.status, failed.body.ok], [500, false]);
      assert.equal((await api("/practices/me", ada)).status, 200);

      service.faults = { kind: "non-json" };
      const html = await api("/practices/me", ada);
      assert.equal(html.status, 502);
      assert.equal(typeof html.body, "string");

      service.faults = { delayMs: 150 };
      const started = Date.now();
      assert.equal((await api("/practices/me", ada)).status, 200);
      assert.ok(Date.now() - started >= 140);

      service.faults = { kind: "refuse" };
      await assert.rejects(api("/practices/me", ada));
    } finally {
      service.faults = {};
    }
  });
});
