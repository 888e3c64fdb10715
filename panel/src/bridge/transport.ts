// The one seam between the page and a native host. Everything above it speaks
// command names, argument objects and event names; below it sits a web view's
// messaging facility or an in-memory double.

export type Unsubscribe = () => void;
export type EventHandler = (payload: unknown) => void;

export interface Transport {
  /** Calls a native command; resolves with its result, rejects with a NativeError. */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Listens to a native event; the returned function stops listening. */
  listen(event: string, handler: EventHandler): Unsubscribe;
}

/** A native command answered with its error string. */
export class NativeError extends Error {
  constructor(
    readonly command: string,
    message: string,
  ) {
    super(message);
    this.name = "NativeError";
  }
}
