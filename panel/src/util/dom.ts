/** Whether an event target is an element (works across windows and test DOMs). */
export function isElement(target: EventTarget | null): target is Element {
  return (
    target !== null &&
    typeof (target as Element).closest === "function" &&
    typeof (target as Element).getAttribute === "function"
  );
}
