// The shipped page, measured: what each module adds to the prod build's files, and how
// soon a launch with a saved session sends its first command and shows its notes list,
// in Chromium behind a stand-in for the Linux host's message channel.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

/** The prod page's gzipped panel.js may weigh this much at most. */
export const PANEL_JS_BUDGET = 55_000;

const gzipped = (bytes) => gzipSync(bytes, { level: 9 }).length;

/** "src/screens/list/Rows.tsx" → "src/screens"; "node_modules/@scope/name/…" → "@scope/name". */
function moduleGroup(path) {
  const library = /^node_modules\/((?:@[^/]+\/)?[^/]+)/.exec(path);
  if (library) return library[1];
  const source = /^src\/([^/]+)\//.exec(path);
  return source ? `src/${source[1]}` : path;
}

/** Sizes of each built script and the per-module breakdown, as printable lines. */
export function pageWeight(pageDir, metafilePath) {
  const metafile = JSON.parse(readFileSync(metafilePath, "utf8"));
  const lines = [];
  let panelGzipped = 0;
  for (const [output, record] of Object.entries(metafile.outputs)) {
    if (!output.endsWith(".js")) continue;
    const name = output.split("/").pop();
    const bytes = readFileSync(join(pageDir, name));
    const size = gzipped(bytes);
    if (name === "panel.js") panelGzipped = size;
    const verdict =
      name === "panel.js" ? ` (target ${PANEL_JS_BUDGET} bytes gzipped: ${size <= PANEL_JS_BUDGET ? "met" : "MISSED"})` : "";
    lines.push(
      `prod ${name}: ${(bytes.length / 1024).toFixed(1)} KiB minified (${bytes.length} bytes), ` +
        `${(size / 1024).toFixed(1)} KiB gzipped (${size} bytes)${verdict}`,
    );
    const groups = new Map();
    for (const [input, { bytesInOutput }] of Object.entries(record.inputs)) {
      const group = moduleGroup(input);
      groups.set(group, (groups.get(group) ?? 0) + bytesInOutput);
    }
    for (const [group, size] of [...groups].filter(([, size]) => size > 0).sort((a, b) => b[1] - a[1])) {
      lines.push(`  ${group.padEnd(28)} ${String(size).padStart(7)} bytes minified`);
    }
  }
  return { lines, panelGzipped };
}

/** The command answers of a host whose vault holds a session expiring in `expiresIn` seconds. */
function installHost({ expiresIn }) {
  const now = () => Math.floor(Date.now() / 1000);
  const session = (seconds) => ({
    access_token: `token-${seconds}`,
    refresh_token: "refresh",
    token_type: "bearer",
    expires_in: seconds,
    expires_at: now() + seconds,
    user: { id: "u1", aud: "authenticated", email: "vet@clinic.test", app_metadata: {}, user_metadata: {}, created_at: "2026-01-01T00:00:00Z" },
  });
  const items = Array.from({ length: 20 }, (_, i) => ({
    id: `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`,
    status: "completed",
    patientId: `p-${i}`,
    patientName: `Patient ${i}`,
    encounterDate: new Date(Date.now() - i * 3_600_000).toISOString(),
    createdAt: new Date(Date.now() - i * 3_600_000).toISOString(),
    summary: `Recheck ${i}`,
  }));
  const envelope = (data) => ({ status: 200, headers: { "content-type": "application/json" }, body: JSON.stringify({ ok: true, data }) });
  const http = ({ url }) => {
    const path = new URL(url).pathname;
    if (path === "/auth/v1/token") return { status: 200, headers: { "content-type": "application/json" }, body: JSON.stringify(session(3600)) };
    if (path === "/api/v1/practices/me") return envelope([]);
    if (path === "/api/v1/me/terms-status") return envelope({ tosAccepted: true, ppAccepted: true });
    if (path === "/api/v1/transcriptions") {
      return envelope({ items, pagination: { page: 1, pageSize: 20, totalCount: 20, totalPages: 1 } });
    }
    return { status: 404, headers: {}, body: "" };
  };
  const answers = {
    app_info: () => ({ version: "1.0.1", buildEnv: "prod", scheme: "quorvel" }),
    prefs_load: () => ({}),
    session_get: () => JSON.stringify(session(expiresIn)),
    hotkey_status: () => ({ combo: "Ctrl+Shift+E", active: true, conflict: false, allowlist: [] }),
    signature: () => ({ state: "unsigned" }),
    http_fetch: (args) => http(args.request ?? args),
  };
  const marks = { firstCommand: null, listShown: null };
  window.__benchMarks = marks;
  window.webkit = {
    messageHandlers: {
      quorvel: {
        postMessage(text) {
          marks.firstCommand ??= performance.now();
          const { id, cmd, args } = JSON.parse(text);
          const answer = answers[cmd];
          setTimeout(() => window.__quorvel.receive(JSON.stringify({ id, ok: answer ? answer(args) : null })), 0);
        },
      },
    },
  };
  const watch = () => {
    if (document.querySelector('[role="listbox"] [role="option"]')) marks.listShown = performance.now();
    else requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/**
 * Launches of the built page with a saved session, timed from the arrival of panel.js:
 * the first command it sends, and the first frame with its notes list. A fresh token needs no
 * auth client; one due for refresh makes the page load it first.
 */
export async function savedSessionStart(browser, pageDir, csp, runs = 15) {
  const files = {
    "/index.html": ["text/html", readFileSync(join(pageDir, "index.html"))],
    "/panel.css": ["text/css", readFileSync(join(pageDir, "panel.css"))],
    "/panel.js": ["text/javascript", readFileSync(join(pageDir, "panel.js"))],
    "/auth-client.js": ["text/javascript", readFileSync(join(pageDir, "auth-client.js"))],
  };
  // Served from memory, as the program serves its embedded page.
  const server = createServer((request, response) => {
    const file = files[new URL(request.url ?? "/", "http://localhost").pathname];
    if (!file) return void response.writeHead(404).end();
    response.writeHead(200, {
      "Content-Type": `${file[0]}; charset=utf-8`,
      "Content-Security-Policy": csp,
      "Cache-Control": "no-store",
    });
    response.end(file[1]);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = `http://127.0.0.1:${server.address().port}/index.html`;
  const lines = [];
  try {
    for (const [label, expiresIn] of [
      ["token still fresh", 3600],
      ["token due for refresh (auth client loaded)", 30],
    ]) {
      const firstCommand = [];
      const listShown = [];
      for (let run = 0; run < runs; run++) {
        const page = await browser.newPage({ viewport: { width: 380, height: 640 } });
        await page.addInitScript(installHost, { expiresIn });
        await page.goto(address);
        await page.waitForFunction(() => window.__benchMarks.listShown !== null, null, { timeout: 30_000 });
        // From the script's arrival, so that the time to serve the files does not count.
        const marks = await page.evaluate(() => {
          const script = performance.getEntriesByType("resource").find((entry) => entry.name.endsWith("/panel.js"));
          return { ...window.__benchMarks, arrived: script.responseEnd };
        });
        firstCommand.push(marks.firstCommand - marks.arrived);
        listShown.push(marks.listShown - marks.arrived);
        await page.close();
      }
      lines.push(
        `saved session, ${label}: first command ${median(firstCommand).toFixed(1)} ms, ` +
          `notes list shown ${median(listShown).toFixed(1)} ms after panel.js arrived (medians of ${runs})`,
      );
    }
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
  return lines;
}
