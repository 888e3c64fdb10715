// The stand-in web service: one loopback HTTP server for the sign-in endpoints
// and the notes API, with switches that tests use to make it misbehave.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo, Socket } from "node:net";
import { NotesApi, API_PREFIX, sendError } from "./api.js";
import { AUTH_PREFIX, AuthService, sendAuthError, type AuthSettings } from "./auth.js";
import { sampleData, type Dataset } from "./data.js";
import { HttpFailure } from "./http.js";
import { newSecret } from "./tokens.js";

export const DEFAULT_PORT = 8787;
export const DEFAULT_ANON_KEY = "sb_publishable_standinservice00000000000000000";
export const DEFAULT_PASSWORD = "quorvel-dev";
const FAILURE_CODE = "unexpected_failure";

export interface Faults {
  /** Answer requests whose path starts with this prefix (all when empty) with a fault. */
  path?: string;
  /** "500": an error envelope with status 500; "non-json": a 502 HTML page; "refuse": drop the connection. */
  kind?: "500" | "non-json" | "refuse";
  /** Milliseconds to wait before answering. */
  delayMs?: number;
}

export interface DevServiceOptions extends Partial<Omit<AuthSettings, "secret">> {
  port?: number;
  host?: string;
  secret?: Buffer;
  data?: Dataset;
  log?: (line: string) => void;
}

export interface DevService {
  readonly url: string;
  readonly data: Dataset;
  readonly auth: AuthService;
  /** Current fault switches; replace or clear them at any time. */
  faults: Faults;
  close(): Promise<void>;
}

export async function startDevService(options: DevServiceOptions = {}): Promise<DevService> {
  const now = options.now ?? (() => Date.now());
  const data = options.data ?? sampleData(now());
  const auth = new AuthService(data, {
    secret: options.secret ?? newSecret(),
    anonKey: options.anonKey ?? DEFAULT_ANON_KEY,
    password: options.password ?? DEFAULT_PASSWORD,
    accessTokenSeconds: options.accessTokenSeconds ?? 3600,
    redirects: options.redirects ?? ["quorvel://auth/callback"],
    providerEmail: options.providerEmail ?? "ada@clinic.test",
    now,
  });
  const api = new NotesApi(data, auth);
  const sockets = new Set<Socket>();

  const service: DevService = {
    url: "",
    data,
    auth,
    faults: {},
    close: () =>
      new Promise<void>((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };

  // Each route family answers errors in the shape its own client reads.
  const sendFailure = (request: IncomingMessage, response: ServerResponse, status: number, message: string, code: string) => {
    const path = new URL(request.url ?? "/", "http://stand-in").pathname;
    if (path.startsWith(AUTH_PREFIX + "/")) return sendAuthError(response, status, code, message);
    sendError(response, status, message, code);
  };

  const handle = async (request: IncomingMessage, response: ServerResponse) => {
    const url = new URL(request.url ?? "/", "http://stand-in");
    const faults = service.faults;
    if (faults.delayMs) await new Promise((resolve) => setTimeout(resolve, faults.delayMs));
    if (faults.kind && url.pathname.startsWith(faults.path ?? "")) {
      if (faults.kind === "refuse") {
        request.socket.destroy();
        return;
      }
      if (faults.kind === "500") return sendFailure(request, response, 500, "The stand-in was told to fail", FAILURE_CODE);
      response.writeHead(502, { "Content-Type": "text/html" }).end("<html><body>Bad gateway</body></html>");
      return;
    }
    if (url.pathname.startsWith(AUTH_PREFIX + "/")) return auth.handle(request, response, url);
    if (url.pathname.startsWith(API_PREFIX + "/")) return api.handle(request, response, url);
    sendError(response, 404, "Not found", "not_found");
  };

  const server: Server = createServer((request, response) => {
    const started = Date.now();
    handle(request, response)
      .catch((error: unknown) => {
        if (response.headersSent) return;
        if (error instanceof HttpFailure) return sendFailure(request, response, error.status, error.message, error.code);
        sendFailure(request, response, 500, "Unexpected failure", FAILURE_CODE);
        options.log?.(`stand-in: ${error instanceof Error ? error.message : String(error)}`);
      })
      .finally(() => {
        // Method, path and status only: never tokens or bodies.
        options.log?.(`${request.method} ${(request.url ?? "").split("?")[0]} ${response.statusCode} ${Date.now() - started}ms`);
      });
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  server.headersTimeout = 10_000;
  server.requestTimeout = 30_000;
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? DEFAULT_PORT, options.host ?? "127.0.0.1", () => resolve());
  });
  const address = server.address() as AddressInfo;
  (service as { url: string }).url = `http://${address.address}:${address.port}`;
  return service;
}
