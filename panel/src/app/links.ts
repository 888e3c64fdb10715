import { isElement } from "../util/dom";

// Nothing ever opens or navigates inside the panel's web view: https links go to
// the user's browser, every other link activation and window opening is dropped.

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

  // Clicks, keyboard activation (which fires a click) and middle clicks.
  const onActivate = (event: MouseEvent) => {
    const start = event.target;
    if (!isElement(start)) return;
    const link = start.closest("a[href], area[href]");
    if (!link) return;
    // Any address, https or not, would move the panel off its page.
    event.preventDefault();
    // The attribute as written, not the resolved `href`: a relative link must never
    // turn into an https address of the page's own origin.
    const href = link.getAttribute("href")?.trim() ?? "";
    if (!isHttpsLink(href)) return;
    event.stopPropagation();
    if (event.type === "click") open(href);
  };
  win.document.addEventListener("click", onActivate, true);
  win.document.addEventListener("auxclick", onActivate, true);

  return () => {
    win.open = originalOpen;
    win.document.removeEventListener("click", onActivate, true);
    win.document.removeEventListener("auxclick", onActivate, true);
  };
}
