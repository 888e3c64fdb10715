import { defineConfig } from "vitest/config";
// @ts-expect-error plain JavaScript module shared with the build script
import { pageConfig } from "./build-config.mjs";

export default defineConfig({
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  define: {
    __QUORVEL_CONFIG__: JSON.stringify(JSON.stringify(pageConfig({}))),
    __QUORVEL_BUILD_ENV__: JSON.stringify("test"),
  },
  test: {
    environment: "happy-dom",
    include: ["test/**/*.test.{ts,tsx}"],
  },
});
