// Builds dist/index.html (with the start-up frame already in it, so the page paints before
// its script runs), dist/panel.css, dist/panel.js and dist/auth-client.js (the
// auth client, which panel.js loads on first use) minified, for the flavour
// QUORVEL_BUILD_ENV names (see build-config.mjs). Source maps go to build-meta/ so that
// nothing but the page files is embedded. `--outdir DIR` builds into DIR instead
// (the native build embeds the page it built for its own flavour).
import { build } from "esbuild";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { buildFlavour, pageConfig } from "../build-config.mjs";
import { startupFrameMarkup, withStartupFrame } from "./startup-frame.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const outdirFlag = process.argv.indexOf("--outdir");
const dist = outdirFlag > 0 ? resolve(process.argv[outdirFlag + 1] ?? "") : join(root, "dist");
const meta = outdirFlag > 0 ? join(dist, "..", "page-meta") : join(root, "build-meta");

/** What the page is made of; the native build embeds exactly these files. */
const PAGE_FILES = ["index.html", "panel.css", "panel.js", "auth-client.js"];

const flavour = buildFlavour();
const config = pageConfig();

await rm(dist, { recursive: true, force: true });
await mkdir(dist, { recursive: true });
await mkdir(meta, { recursive: true });

const result = await build({
  absWorkingDir: root,
  entryPoints: { panel: "src/main.tsx" },
  outdir: dist,
  bundle: true,
  minify: true,
  format: "esm",
  // The auth client's module is imported dynamically and becomes its own file; its name
  // is fixed because the native side serves a fixed list of files.
  splitting: true,
  entryNames: "[name]",
  chunkNames: "[name]",
  target: ["chrome100", "safari15"],
  sourcemap: "external",
  legalComments: "none",
  // The flavour is a constant so that what only some builds carry (the in-memory bridge
  // in test builds, the demo's handlers and sample notes in demo and test builds) is
  // dropped from the others' bundles.
  define: {
    __QUORVEL_CONFIG__: JSON.stringify(JSON.stringify(config)),
    __QUORVEL_BUILD_ENV__: JSON.stringify(flavour.buildEnv),
  },
  write: false,
  // What each module adds to each file, for the page bench's breakdown.
  metafile: true,
  logLevel: "warning",
});

const built = result.outputFiles.map((file) => basename(file.path)).filter((name) => !name.endsWith(".map"));
const expected = PAGE_FILES.filter((name) => name !== "index.html");
if (built.length !== expected.length || !expected.every((name) => built.includes(name))) {
  // A shared chunk would be a file the program does not serve.
  throw new Error(`the page build made ${built.sort().join(", ")} instead of ${expected.join(", ")}`);
}
for (const file of result.outputFiles) {
  const name = basename(file.path);
  const target = name.endsWith(".map") ? join(meta, name) : join(dist, name);
  await writeFile(target, file.contents);
}
await writeFile(join(meta, "page-metafile.json"), JSON.stringify(result.metafile));
const indexHtml = await readFile(join(root, "index.html"), "utf8");
await writeFile(join(dist, "index.html"), withStartupFrame(indexHtml, await startupFrameMarkup(root)));
console.log(`panel: built ${flavour.buildEnv} page into ${dist}`);
