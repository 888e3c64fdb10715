// What screens use to talk to the page's logic, and the one rule that turns an
// error result into text.
import { isErrorResult, type ErrorResult } from "./errors";
import type { Send } from "./dispatcher";
import type { SendMessage } from "./map";

export const UNREACHABLE_MESSAGE =
  "Couldn't reach quorvel. Quit quorvel from the tray and open it again.";
export const SIGNED_OUT_TEXT = "You were signed out. Sign in again.";
export const FALLBACK_ERROR_TEXT = "Something went wrong. Try again.";

/**
 * Wraps the dispatcher for the screens: a send that throws becomes the
 * "network" result, and a "signed-out" result also calls the current callback.
 * Each handler group is typed against the message map, so the dispatcher's answer
 * is the reply of the message sent.
 */
export function createMessenger(send: Send, signedOut: () => (() => void) | null): SendMessage {
  return (async (message: unknown) => {
    let result: unknown;
    try {
      result = await send(message);
    } catch {
      return { error: "network", message: UNREACHABLE_MESSAGE } satisfies ErrorResult;
    }
    if (isErrorResult(result) && result.error === "signed-out") {
      try {
        signedOut()?.();
      } catch {
        // the screen still gets its answer
      }
    }
    return result;
  }) as SendMessage;
}

export function errorText(result: unknown): string {
  if (!isErrorResult(result)) return FALLBACK_ERROR_TEXT;
  if (result.error === "signed-out") return SIGNED_OUT_TEXT;
  return typeof result.message === "string" && result.message !== "" ? result.message : FALLBACK_ERROR_TEXT;
}
