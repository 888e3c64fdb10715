// Builds dist/index.html, dist/panel.css and dist/panel.js (minified) for the flavour
// QUORVEL_BUILD_ENV names (see build-config.mjs). Source maps go to build-meta/ so that
// nothing but the three page files is embedded. `--outdir DIR` builds into DIR instead
// (the native build embeds the page it built for its own flavour).
import { build } from "esbuild";
import { copyFile, mkdir, rm, writeFile } from "node:fs/promises";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { buildFlavour, pageConfig } from "../build-config.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const outdirFlag = process.argv.indexOf("--outdir");
const dist = outdirFlag > 0 ? resolve(process.argv[outdirFlag + 1] ?? "") : join(root, "dist");
const meta = outdirFlag > 0 ? join(dist, "..", "page-meta") : join(root, "build-meta");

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
  target: ["chrome100", "safari15"],
  sourcemap: "external",
  legalComments: "none",
  // The flavour is a constant so that what only test builds carry (the in-memory bridge)
  // is dropped from the others' bundles.
  define: {
    __QUORVEL_CONFIG__: JSON.stringify(config),
    __QUORVEL_BUILD_ENV__: JSON.stringify(flavour.buildEnv),
  },
  write: false,
  logLevel: "warning",
});

for (const file of result.outputFiles) {
  const name = basename(file.path);
  const target = name.endsWith(".map") ? join(meta, name) : join(dist, name);
  await writeFile(target, file.contents);
}
await copyFile(join(root, "index.html"), join(dist, "index.html"));
console.log(`panel: built ${flavour.buildEnv} page into ${dist}`);
