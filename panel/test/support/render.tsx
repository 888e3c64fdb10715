// Renders a screen with a running test page's services, and waits for the DOM.
import { render, type ComponentChildren } from "preact";
import { act } from "preact/test-utils";
import { ServicesContext } from "../../src/app/services";
import type { TestPanel } from "./insert-panel";

export function mount(t: TestPanel, children: ComponentChildren): HTMLElement {
  const host = document.createElement("div");
  host.className = "test-host";
  document.body.append(host);
  render(<ServicesContext.Provider value={t.panel.services}>{children}</ServicesContext.Provider>, host);
  return host;
}

export function unmountAll(): void {
  for (const host of document.querySelectorAll(".test-host")) render(null, host);
}

/** Polls until the check passes (or throws its last failure after a second). */
export async function waitFor<T>(check: () => T | Promise<T>, timeoutMs = 1000): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      let value!: T;
      await act(async () => {
        value = await check();
      });
      return value;
    } catch (error) {
      if (Date.now() > end) throw error;
      await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
    }
  }
}

export const buttonNamed = (root: ParentNode, name: string) => {
  const found = [...root.querySelectorAll("button")].find(
    (button) => (button.getAttribute("aria-label") ?? button.textContent?.trim()) === name,
  );
  if (!found) throw new Error(`no button "${name}"`);
  return found as HTMLButtonElement;
};

export async function click(element: Element) {
  await act(async () => {
    (element as HTMLElement).click();
  });
}
