import { isElement } from "../util/dom";

// The panel normally never takes the keyboard from the program the user inserts
// into. A press on something that needs typing lets it take the keyboard first.

/** Elements inside one carrying this attribute take keyboard input (e.g. the shortcut recorder). */
export const ACTIVATING_ATTRIBUTE = "data-activating";

const NON_TEXT_INPUTS = new Set(["checkbox", "radio", "button", "submit", "reset"]);

export function takesKeyboardInput(element: Element): boolean {
  if (element.closest(`[${ACTIVATING_ATTRIBUTE}]`)) return true;
  const tag = element.tagName.toLowerCase();
  if (tag === "input") {
    const type = (element.getAttribute("type") ?? "text").trim().toLowerCase();
    return !NON_TEXT_INPUTS.has(type);
  }
  if (tag === "textarea" || tag === "select") return true;
  return isEditableContent(element);
}

/** The nearest `contenteditable` decides, so an island of "false" inside "true" stays read-only. */
function isEditableContent(element: Element): boolean {
  for (let node: Element | null = element; node; node = node.parentElement) {
    const value = node.getAttribute("contenteditable");
    if (value !== null) return value.trim().toLowerCase() === "true";
  }
  return false;
}

export function installActivation(
  win: Window,
  setActivatable: (activatable: boolean) => Promise<unknown>,
): () => void {
  const onPointerDown = (event: Event) => {
    const target = event.target;
    if (!isElement(target) || !takesKeyboardInput(target)) return;
    setActivatable(true).catch(() => undefined);
  };
  // Capture phase: before the element itself reacts and asks for focus.
  win.document.addEventListener("pointerdown", onPointerDown, true);
  return () => win.document.removeEventListener("pointerdown", onPointerDown, true);
}
