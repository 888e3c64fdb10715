// The page's first frame as HTML, written into index.html at build time so the panel
// paints it as soon as the document arrives, before the script has run. The page's own
// first render then takes these nodes over in place.
import { build } from "esbuild";

const ENTRY = `
import { h } from "preact";
import { renderToString } from "preact-render-to-string";
import { StartupFrame } from "./src/screens/StartupScreen";
export default renderToString(h(StartupFrame, null));
`;

/** The start-up frame's markup, rendered from the page's own component. */
export async function startupFrameMarkup(panelDir) {
  const result = await build({
    absWorkingDir: panelDir,
    stdin: { contents: ENTRY, resolveDir: panelDir, loader: "tsx" },
    bundle: true,
    platform: "node",
    format: "esm",
    write: false,
    logLevel: "warning",
  });
  const code = result.outputFiles[0].text;
  const module = await import(`data:text/javascript;base64,${Buffer.from(code).toString("base64")}`);
  return module.default;
}

/** index.html with the frame inside its one root element. */
export function withStartupFrame(indexHtml, markup) {
  const empty = '<div id="root"></div>';
  if (!indexHtml.includes(empty)) throw new Error(`index.html has no empty ${empty}`);
  return indexHtml.replace(empty, `<div id="root">${markup}</div>`);
}
