// The one flavour table feeds the page and the program: a prod build must name real
// services, and its bundle must not carry the in-memory bridge.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { h } from "preact";
import { renderToString } from "preact-render-to-string";
import { afterAll, describe, expect, it } from "vitest";
import { StartupFrame } from "../../src/screens/StartupScreen";
// @ts-expect-error plain JavaScript module shared with the build script
import { buildFlavour, pageConfig } from "../../build-config.mjs";

const panelDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const REAL = {
  QUORVEL_WEB_APP_BASE_URL: "https://app.vetnotes.test",
  QUORVEL_BACKEND_URL: "https://auth.vetnotes.test",
  QUORVEL_BACKEND_PUBLIC_KEY: "sb_publishable_0123456789abcdefghijklmnopqrstuv",
  QUORVEL_UPDATE_MANIFEST_URL: "https://updates.vetnotes.test/linux/latest.json",
  QUORVEL_DOCS_URL: "https://docs.vetnotes.test",
  QUORVEL_PRODUCT_URL: "https://vetnotes.test",
};

describe("build flavours", () => {
  it.each([
    ["placeholder web app", { QUORVEL_WEB_APP_BASE_URL: "https://app.quorvel.example" }, /webAppBaseUrl.*placeholder/],
    ["loopback backend", { QUORVEL_BACKEND_URL: "https://127.0.0.1:8787/auth" }, /loopback backendUrl/],
    ["plain http", { QUORVEL_WEB_APP_BASE_URL: "http://app.vetnotes.test" }, /https webAppBaseUrl/],
    ["stand-in key", { QUORVEL_BACKEND_PUBLIC_KEY: "sb_publishable_standinservice00000000000000000" }, /backendPublicKey/],
    ["trailing slash", { QUORVEL_BACKEND_URL: "https://auth.vetnotes.test/" }, /must not end with a slash/],
    ["docs page with a path", { QUORVEL_DOCS_URL: "https://docs.vetnotes.test/start" }, /QUORVEL_DOCS_URL must be an https/],
  ])("a prod build refuses a %s", (_name, change, reason) => {
    expect(() => buildFlavour({ QUORVEL_BUILD_ENV: "prod", ...REAL, ...change })).toThrow(reason);
  });

  it("a prod build with real values passes, and the page gets the same values", () => {
    const env = { QUORVEL_BUILD_ENV: "prod", ...REAL };
    expect(buildFlavour(env)).toMatchObject({ buildEnv: "prod", webAppBaseUrl: REAL.QUORVEL_WEB_APP_BASE_URL });
    expect(pageConfig(env)).toEqual({
      apiBase: REAL.QUORVEL_WEB_APP_BASE_URL,
      supabaseUrl: REAL.QUORVEL_BACKEND_URL,
      supabaseAnonKey: REAL.QUORVEL_BACKEND_PUBLIC_KEY,
      docsUrl: REAL.QUORVEL_DOCS_URL,
      productUrl: REAL.QUORVEL_PRODUCT_URL,
    });
  });

  it("the other flavours come from the table and an unknown one is refused", () => {
    expect(buildFlavour({}).buildEnv).toBe("dev");
    expect(buildFlavour({ QUORVEL_BUILD_ENV: "demo" }).buildEnv).toBe("demo");
    expect(() => buildFlavour({ QUORVEL_BUILD_ENV: "staging" })).toThrow(/QUORVEL_BUILD_ENV must be one of/);
  });
});

describe("bundles", () => {
  const out = mkdtempSync(join(tmpdir(), "quorvel-bundle-"));
  afterAll(() => rmSync(out, { recursive: true, force: true }));

  const bundle = (env: Record<string, string>, name: string) => {
    const dir = join(out, name, "page");
    execFileSync(process.execPath, ["scripts/build.mjs", "--outdir", dir], {
      cwd: panelDir,
      env: { ...process.env, ...env },
      stdio: "pipe",
    });
    return readFileSync(join(dir, "panel.js"), "utf8");
  };

  // Markers: the harness's key for the double, and the demo clinic's name.
  it("each bundle carries only what its flavour runs, and the auth client in its own file", () => {
    const carried = (page: string) => ({
      bridge: page.includes("__quorvelTestBridge"),
      demo: page.includes("Riverbend Veterinary Clinic"),
    });
    const carries = (env: Record<string, string>, name: string) => carried(bundle(env, name));
    const prod = bundle({ QUORVEL_BUILD_ENV: "prod", ...REAL }, "prod");
    expect(carried(prod)).toEqual({ bridge: false, demo: false });
    expect(carries({ QUORVEL_BUILD_ENV: "dev" }, "dev")).toEqual({ bridge: false, demo: false });
    expect(carries({ QUORVEL_BUILD_ENV: "demo" }, "demo")).toEqual({ bridge: false, demo: true });
    expect(carries({ QUORVEL_BUILD_ENV: "test" }, "test")).toEqual({ bridge: true, demo: true });

    const files = readdirSync(join(out, "prod", "page")).sort();
    expect(files).toEqual(["auth-client.js", "index.html", "panel.css", "panel.js"]);
    // The first frame is in the document itself: it paints before the script has run.
    const indexHtml = readFileSync(join(out, "prod", "page", "index.html"), "utf8");
    expect(indexHtml).toContain(`<div id="root">${renderToString(h(StartupFrame, null))}</div>`);
    const authClient = readFileSync(join(out, "prod", "page", "auth-client.js"), "utf8");
    expect(authClient).toContain("GoTrueClient");
    expect(prod).not.toContain("GoTrueClient");
  }, 120_000);
});
