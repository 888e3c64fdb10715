// Keyboard focus when screens change: a screen that takes the place of another
// gets the focus at its start, and the one that comes back returns it to the
// control that opened the other.

/** Marks the element a screen wants focused when it appears (its heading or back button). */
export const SCREEN_FOCUS_ATTRIBUTE = "data-screen-focus";

/** Focuses the marked element, else the first heading, else the first button. */
export function focusScreenStart(container: Element | null | undefined): void {
  if (!container) return;
  const target =
    container.querySelector<HTMLElement>(`[${SCREEN_FOCUS_ATTRIBUTE}]`) ??
    container.querySelector<HTMLElement>("h1") ??
    container.querySelector<HTMLElement>("button");
  if (!target) return;
  // A heading takes the focus only from script, never from Tab.
  if (target.tabIndex < 0 && !target.hasAttribute("tabindex")) target.setAttribute("tabindex", "-1");
  target.focus({ preventScroll: true });
}

/** The focused element when it lies inside the container, else null. */
export function focusedWithin(container: Element | null | undefined): HTMLElement | null {
  const active = container?.ownerDocument.activeElement;
  return container && active && active !== container.ownerDocument.body && container.contains(active)
    ? (active as HTMLElement)
    : null;
}

/** Gives the focus back to an opener that is still shown, else to the screen's start. */
export function returnFocus(opener: HTMLElement | null, container: Element | null | undefined): void {
  if (opener && opener.isConnected && container?.contains(opener) && !opener.closest("[hidden]")) {
    opener.focus({ preventScroll: true });
  } else {
    focusScreenStart(container);
  }
}
