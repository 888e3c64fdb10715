// Builds dist/index.html, dist/panel.css and dist/panel.js (minified). Source maps
// go to build-meta/ so that nothing but the three page files is embedded.
import { build } from "esbuild";
import { copyFile, mkdir, rm, writeFile } from "node:fs/promises";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const dist = join(root, "dist");
const meta = join(root, "build-meta");

// Build-time configuration. None of these is a secret; the defaults point at the
// stand-in web service on loopback so that a plain `npm run build` gives a dev page.
const config = {
  apiBase: process.env.QUORVEL_API_BASE ?? "http://127.0.0.1:8787",
  supabaseUrl: process.env.QUORVEL_SUPABASE_URL ?? "http://127.0.0.1:8787/auth",
  supabaseAnonKey:
    process.env.QUORVEL_SUPABASE_ANON_KEY ?? "sb_publishable_standinservice00000000000000000",
};
if (/\/$/.test(config.apiBase)) {
  throw new Error("QUORVEL_API_BASE must not end with a slash");
}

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
