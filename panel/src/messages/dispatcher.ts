// The in-page request-and-reply layer: every screen talks to the page's logic by
// sending a message whose `type` names one handler.
import { BadRequestError, toErrorResult } from "./errors";

export interface Message {
  type: string;
  [argument: string]: unknown;
}

export type Handler = (message: Message) => unknown;
export type HandlerTable = Record<string, Handler>;
export type Send = (message: unknown) => Promise<unknown>;

export function createDispatcher(handlers: HandlerTable): Send {
  return async (message) => {
    const type =
      typeof message === "object" && message !== null ? (message as { type?: unknown }).type : undefined;
    if (typeof type !== "string") return toErrorResult(new BadRequestError("Missing message type"));
    // Own properties only: "constructor" or "toString" are not messages.
    const handler = Object.prototype.hasOwnProperty.call(handlers, type) ? handlers[type] : undefined;
    if (typeof handler !== "function") {
      return toErrorResult(new BadRequestError(`Unknown message: ${type}`));
    }
    try {
      return await handler(message as Message);
    } catch (thrown) {
      return toErrorResult(thrown);
    }
  };
}
