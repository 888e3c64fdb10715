// A recording stand-in for the web service behind the page's HTTP route: enough of
// the auth protocol for the real auth client, and notes API answers set per test.
import { createAccountContext, type AccountContext } from "../../src/account/context";
import { createSignInLauncher } from "../../src/account/launcher";
import { createRoutedFetch } from "../../src/bridge/http";
import type { HttpRequest, HttpResponse } from "../../src/bridge/types";
import type { PageConfig } from "../../src/config";
import { createDataCaches } from "../../src/data/caches";
import { AUTH_KEY } from "../../src/storage/keys";
import { createPageStorage } from "../../src/storage/storage";

export const CONFIG: PageConfig = {
  apiBase: "https://app.test",
  supabaseUrl: "https://backend.test",
  supabaseAnonKey: "sb_publishable_testkey0000000000000000000000000",
  docsUrl: "https://docs.app.test",
  productUrl: "https://www.app.test",
};
export const USER = {
  id: "11111111-1111-4111-8111-111111111111",
  email: "vet@clinic.test",
  user_metadata: { full_name: " Dr. Ada Lane ", avatar_url: "https://img.test/a.png" },
};

export type Answer = HttpResponse | "network" | ((request: HttpRequest) => HttpResponse | "network" | Promise<HttpResponse | "network">);

export const json = (status: number, body: unknown): HttpResponse => ({
  status,
  headers: { "content-type": "application/json" },
  body: JSON.stringify(body),
});
export const ok = (data: unknown) => json(200, { ok: true, data });

let tokenCount = 0;
/** A session as the auth service issues it, expiring in `inSeconds`. */
export function session(inSeconds = 3600) {
  tokenCount += 1;
  return {
    access_token: `access-${tokenCount}`,
    refresh_token: `refresh-${tokenCount}`,
    token_type: "bearer",
    expires_in: inSeconds,
    expires_at: Math.floor(Date.now() / 1000) + inSeconds,
    user: USER,
  };
}

export interface RecordedRequest extends HttpRequest {
  path: string;
}

export function serviceRoute() {
  const requests: RecordedRequest[] = [];
  /** Answers by "METHOD path" (path with query); later entries win. */
  const answers = new Map<string, Answer>();
  const route = {
    requests,
    answers,
    on(key: string, answer: Answer) {
      answers.set(key, answer);
      return route;
    },
    /** Requests to the notes API only, as paths. */
    apiPaths: () => requests.filter((r) => r.url.startsWith(CONFIG.apiBase)).map((r) => r.path),
    authPaths: () => requests.filter((r) => r.url.startsWith(CONFIG.supabaseUrl)).map((r) => `${r.method} ${r.path}`),
    async handle(request: HttpRequest): Promise<HttpResponse> {
      const url = new URL(request.url);
      const path = url.pathname + url.search;
      requests.push({ ...request, path });
      const answer = answers.get(`${request.method} ${path}`) ?? answers.get(`${request.method} ${url.pathname}`);
      const given = typeof answer === "function" ? await answer(request) : answer;
      if (given === "network") throw new Error("Couldn't connect to server");
      return given ?? json(404, { ok: false, error: { message: "Not found", code: "not_found" } });
    },
  };
  // Sign-in and refresh succeed unless a test says otherwise.
  route.on("POST /auth/v1/token?grant_type=password", () => json(200, session()));
  route.on("POST /auth/v1/token?grant_type=refresh_token", () => json(200, session()));
  route.on("POST /auth/v1/token?grant_type=pkce", () => json(200, session()));
  route.on("POST /auth/v1/logout?scope=local", { status: 204, headers: {}, body: "" });
  return route;
}

export type ServiceRoute = ReturnType<typeof serviceRoute>;

export interface TestAccount {
  ctx: AccountContext;
  route: ServiceRoute;
  opened: string[];
  clearedInsertState: number;
  setNow(ms: number): void;
}

/** An account context over the route, with storage that persists nowhere. */
export function testAccount(
  route: ServiceRoute = serviceRoute(),
  local: Record<string, unknown> = {},
): TestAccount {
  const storage = createPageStorage(
    { sessionSet: async () => null, sessionDelete: async () => null, prefsSave: async () => null },
    local,
  );
  const opened: string[] = [];
  let now: number | null = null;
  const account: TestAccount = {
    route,
    opened,
    clearedInsertState: 0,
    setNow: (ms) => (now = ms),
    ctx: createAccountContext({
      config: CONFIG,
      storage,
      http: createRoutedFetch({ httpFetch: (request) => route.handle(request) }),
      launcher: createSignInLauncher("quorvel", async (url) => opened.push(url)),
      caches: createDataCaches(() => storage.session),
      clearInsertState: async () => {
        account.clearedInsertState += 1;
      },
      now: () => now ?? Date.now(),
    }),
  };
  return account;
}

/** A signed-in account whose stored session expires in `inSeconds`. */
export function signedInAccount(inSeconds = 3600, local: Record<string, unknown> = {}, route = serviceRoute()) {
  return testAccount(route, { [AUTH_KEY]: JSON.stringify(session(inSeconds)), ...local });
}
