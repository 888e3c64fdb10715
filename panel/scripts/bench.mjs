// Benchmarks of the page: `sections` on a 100,000-character note, the notes data
// served from memory, and the size of
// the built panel.js (minified and gzipped).
import { build } from "esbuild";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const meta = join(root, "build-meta");
mkdirSync(meta, { recursive: true });

for (const name of ["sections", "data"]) {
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

const script = join(root, "dist", "panel.js");
execFileSync(process.execPath, [join(root, "scripts", "build.mjs")], { stdio: "inherit" });
const bytes = readFileSync(script);
const gzipped = gzipSync(bytes, { level: 9 }).length;
console.log(
  `panel.js: ${(bytes.length / 1024).toFixed(1)} KiB minified (${bytes.length} bytes), ` +
    `${(gzipped / 1024).toFixed(1)} KiB gzipped (${gzipped} bytes)`,
);
