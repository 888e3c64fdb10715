import { defineConfig } from "vitest/config";

// The browser test drives a real Chromium against the built dist/ folder.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
