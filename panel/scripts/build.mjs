// Builds dist/index.html, dist/panel.css and dist/panel.js (minified). Source maps
// go to build-meta/ so that nothing but the three page files is embedded.
import { build } from "esbuild";
import { copyFile, mkdir, rm, writeFile } from "node:fs/promises";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { pageConfig } from "../build-config.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const dist = join(root, "dist");
const meta = join(root, "build-meta");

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
  define: { __QUORVEL_CONFIG__: JSON.stringify(config) },
  write: false,
  logLevel: "warning",
});

for (const file of result.outputFiles) {
  const name = basename(file.path);
  const target = name.endsWith(".map") ? join(meta, name) : join(dist, name);
  await writeFile(target, file.contents);
}
await copyFile(join(root, "index.html"), join(dist, "index.html"));
console.log("panel: built dist/index.html, dist/panel.css, dist/panel.js");
