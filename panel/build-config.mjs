// The build-time configuration of one build flavour, from the one flavour table
// (config/build-flavours.json) that the native build reads through this module too,
// so that the page and the native allow list always agree. None of these values is a
// secret. QUORVEL_BUILD_ENV picks the flavour (default "dev": the stand-in web service
// on loopback); QUORVEL_<SETTING> variables override single values for a release.
//
// As a command: `node build-config.mjs` prints the resolved record as JSON, or fails
// with the reason (a prod build with a loopback or placeholder value, for instance).
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const FLAVOURS_FILE = join(dirname(fileURLToPath(import.meta.url)), "..", "config", "build-flavours.json");

export const BUILD_ENVS = ["prod", "dev", "demo", "test"];

// Setting name in the table → the variable that overrides it.
const OVERRIDES = {
  webAppBaseUrl: "QUORVEL_WEB_APP_BASE_URL",
  backendUrl: "QUORVEL_BACKEND_URL",
  backendPublicKey: "QUORVEL_BACKEND_PUBLIC_KEY",
  updateManifestUrl: "QUORVEL_UPDATE_MANIFEST_URL",
  updatePublicKey: "QUORVEL_UPDATE_PUBLIC_KEY",
  docsUrl: "QUORVEL_DOCS_URL",
  productUrl: "QUORVEL_PRODUCT_URL",
};

/** The whole record of one flavour: buildEnv plus every setting, checked. */
export function buildFlavour(env = process.env) {
  const buildEnv = env.QUORVEL_BUILD_ENV || "dev";
  if (!BUILD_ENVS.includes(buildEnv)) {
    throw new Error(`QUORVEL_BUILD_ENV must be one of ${BUILD_ENVS.join(", ")}, not "${buildEnv}"`);
  }
  const table = JSON.parse(readFileSync(FLAVOURS_FILE, "utf8"));
  const record = { buildEnv };
  for (const [name, variable] of Object.entries(OVERRIDES)) {
    const value = env[variable] ?? table[buildEnv]?.[name];
    if (typeof value !== "string") throw new Error(`${name} is missing for the ${buildEnv} build`);
    record[name] = value;
  }
  checkFlavour(record);
  return record;
}

/** Refuses a record the program cannot run with; a prod build must name real services. */
export function checkFlavour(record) {
  for (const name of ["webAppBaseUrl", "backendUrl"]) {
    const value = record[name];
    let url;
    try {
      url = new URL(value);
    } catch {
      throw new Error(`${name} is not a URL: "${value}"`);
    }
    if (value.endsWith("/")) throw new Error(`${name} must not end with a slash: "${value}"`);
    if (record.buildEnv === "prod") {
      if (url.protocol !== "https:") throw new Error(`a prod build needs an https ${name}, not "${value}"`);
      if (isLoopback(url.hostname)) throw new Error(`a prod build cannot use the loopback ${name} "${value}"`);
    }
  }
  for (const name of ["docsUrl", "productUrl"]) {
    // Both are opened in the user's browser, which only takes https links.
    if (!/^https:\/\/[^/]+$/i.test(record[name])) {
      throw new Error(`${OVERRIDES[name]} must be an https address without a path or trailing slash`);
    }
  }
  if (record.buildEnv === "prod") {
    for (const [name, value] of Object.entries(record)) {
      if (isPlaceholder(value)) {
        throw new Error(
          `a prod build needs a real ${name} (set ${OVERRIDES[name] ?? name}); "${value}" is a placeholder`,
        );
      }
    }
  }
}

function isLoopback(host) {
  return host === "localhost" || host === "[::1]" || host.startsWith("127.");
}

function isPlaceholder(value) {
  return /\.example(\/|:|$)|placeholder|standinservice/i.test(value);
}

/** The configuration record the page is built with. */
export function pageConfig(env = process.env) {
  const record = buildFlavour(env);
  return {
    apiBase: record.webAppBaseUrl,
    supabaseUrl: record.backendUrl,
    supabaseAnonKey: record.backendPublicKey,
    docsUrl: record.docsUrl,
    productUrl: record.productUrl,
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  try {
    process.stdout.write(JSON.stringify(buildFlavour()));
  } catch (error) {
    console.error(error instanceof Error ? error.message : String(error));
    process.exit(1);
  }
}
