import { isElement } from "../util/dom";

// Nothing opens inside the panel's web view: https links go to the user's browser,
// everything else that tries to open a window is ignored.

const HTTPS_LINK = /^https:\/\//i;

export function isHttpsLink(url: string): boolean {
  return HTTPS_LINK.test(url);
}

export function installLinkHandling(
  win: Window,
  openExternal: (url: string) => Promise<unknown>,
): () => void {
  const open = (url: string) => {
    openExternal(url).catch(() => undefined);
  };

  const originalOpen = win.open;
  win.open = (url?: string | URL) => {
    const text = url === undefined ? "" : String(url);
    if (isHttpsLink(text)) open(text);
    return null;
  };

  const onClick = (event: MouseEvent) => {
    const start = event.target;
    if (!isElement(start)) return;
    const link = start.closest("a[href], area[href]");
    // The attribute as written, not the resolved `href`: a relative link must never
    // turn into an https address of the page's own origin.
    const href = link?.getAttribute("href")?.trim() ?? "";
    if (!isHttpsLink(href)) return;
    event.preventDefault();
    event.stopPropagation();
    open(href);
  };
  win.document.addEventListener("click", onClick, true);

  return () => {
    win.open = originalOpen;
    win.document.removeEventListener("click", onClick, true);
  };
}
