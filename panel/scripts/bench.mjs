// Benchmarks of the page: `sections` on a 100,000-character note and on hostile
// shapes, the notes data served from memory, the size of the prod page's scripts
// (minified and gzipped, with what each module adds), its launch with a saved session,
// and the notes list and note view timed in Chromium and in WebKitGTK.
import { build } from "esbuild";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { pageWeight, savedSessionStart } from "../bench/page.bench.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const meta = join(root, "build-meta");
mkdirSync(meta, { recursive: true });

// `--screens` times the screens only.
const screensOnly = process.argv.includes("--screens");

for (const name of screensOnly ? [] : ["sections", "data"]) {
  const benchFile = join(meta, `${name}.bench.mjs`);
  await build({
    absWorkingDir: root,
    entryPoints: [`bench/${name}.bench.ts`],
    outfile: benchFile,
    bundle: true,
    platform: "node",
    format: "esm",
    minify: true,
    logLevel: "warning",
  });
  await import(pathToFileURL(benchFile).href);
}

// The prod page, built with stand-in values for the addresses a release sets (a prod
// build refuses the table's placeholders); the values do not change its size.
const prodDir = join(meta, "prod", "page");
if (!screensOnly) {
  execFileSync(process.execPath, [join(root, "scripts", "build.mjs"), "--outdir", prodDir], {
    stdio: "inherit",
    env: {
      ...process.env,
      QUORVEL_BUILD_ENV: "prod",
      QUORVEL_WEB_APP_BASE_URL: "https://app.vetnotes.test",
      QUORVEL_BACKEND_URL: "https://auth.vetnotes.test",
      QUORVEL_BACKEND_PUBLIC_KEY: "sb_publishable_0123456789abcdefghijklmnopqrstuv",
      QUORVEL_UPDATE_MANIFEST_URL: "https://updates.vetnotes.test/linux/latest.json",
      QUORVEL_DOCS_URL: "https://docs.vetnotes.test",
      QUORVEL_PRODUCT_URL: "https://vetnotes.test",
    },
  });
  for (const line of pageWeight(prodDir, join(meta, "prod", "page-meta", "page-metafile.json")).lines) console.log(line);
}
// The screens below are styled with the dev page's style sheet.
execFileSync(process.execPath, [join(root, "scripts", "build.mjs")], { stdio: "inherit" });

// The screens, timed in Chromium and in WebKitGTK (the program's web view): search
// keystrokes over 500 encounters, and a cached note opened to its first laid-out rows.
const screensBundle = await build({
  absWorkingDir: root,
  entryPoints: ["bench/screens.bench.tsx"],
  bundle: true,
  write: false,
  format: "iife",
  minify: true,
  jsx: "automatic",
  jsxImportSource: "preact",
  logLevel: "warning",
});
const css = readFileSync(join(root, "dist", "panel.css"), "utf8");
const html = `<!doctype html><html><head><style>${css}</style></head><body><div id="root"></div><script>${screensBundle.outputFiles[0].text}</script></body></html>`;
const screensPage = join(meta, "screens.html");
writeFileSync(screensPage, html);

const KEYSTROKE_TARGET_MS = 16;
const NOTE_TARGET_MS = 50;
const verdict = (value, target) => `(target ${target} ms: ${value <= target ? "met" : "MISSED"})`;
let missed = false;
function printScreens(engine, result) {
  if (result.error) throw new Error(`${engine}: ${result.error}`);
  const motion = result.reducedMotion ? "reduced motion" : "animations on";
  console.log(`notes list, 500 encounters, search keystroke to laid-out rows, ${engine} (${motion}):`);
  for (const kind of ["narrowing", "typing", "clearing"]) {
    const { median, p95, count } = result.list[kind];
    missed ||= p95 > KEYSTROKE_TARGET_MS;
    console.log(
      `  ${kind.padEnd(9)}  p50 ${median.toFixed(2).padStart(6)} ms  p95 ${p95.toFixed(2).padStart(6)} ms  ` +
        `(${count} keystrokes) ${verdict(p95, KEYSTROKE_TARGET_MS)}`,
    );
  }
  console.log(
    `note view, cached note opened to its first laid-out rows, ${engine}: p50 ${result.open.median.toFixed(2)} ms, ` +
      `p95 ${result.open.p95.toFixed(2)} ms ${verdict(result.open.median, NOTE_TARGET_MS)}`,
  );
}

const { chromium } = await import("playwright-core");
const browser = await chromium.launch({
  executablePath: process.env.QUORVEL_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});
try {
  const csp = readFileSync(join(root, "content-security-policy.txt"), "utf8").trim();
  if (!screensOnly) for (const line of await savedSessionStart(browser, prodDir, csp)) console.log(line);

  const page = await browser.newPage({ viewport: { width: 380, height: 640 } });
  await page.goto(pathToFileURL(screensPage).href);
  await page.waitForFunction(() => window.__benchResult !== undefined, null, { timeout: 120_000 });
  printScreens("Chromium", await page.evaluate(() => window.__benchResult));
} finally {
  await browser.close();
}

// WebKitGTK through the bench's own web-view host, built with the native benchmarks
// (make bench); in a headless session of its own unless a display is given.
const host = process.env.QUORVEL_WEBVIEW_HOST ?? join(root, "..", "build-bench", "bin", "quorvel_webview_host");
if (!existsSync(host)) {
  console.log(`notes list in WebKitGTK: skipped, no web-view host at ${host} (make bench builds it)`);
} else {
  const session = process.env.DISPLAY ? [] : ["bash", join(root, "..", "scripts", "with-desktop-session.sh")];
  const command = [...session, host, "report", screensPage];
  const output = execFileSync(command[0], command.slice(1), { encoding: "utf8", timeout: 300_000 });
  printScreens("WebKitGTK", JSON.parse(output.trim().split("\n").at(-1)));
}
if (missed) console.log("notes list: a keystroke kind MISSED the 16 ms target");
