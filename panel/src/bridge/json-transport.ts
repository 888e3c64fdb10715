// The message protocol shared by the Linux and Windows hosts: the page posts
// {id, cmd, args} as JSON text; the host answers {id, ok} or {id, err} and pushes
// events as {event, payload} — the same shapes the native stdio bridge speaks.
import { EventListeners } from "./event-listeners";
import { NativeError, type EventHandler, type Transport, type Unsubscribe } from "./transport";

interface Pending {
  command: string;
  resolve: (value: unknown) => void;
  reject: (error: NativeError) => void;
}

export class JsonMessageTransport implements Transport {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly listeners = new EventListeners();

  constructor(private readonly post: (text: string) => void) {}

  invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      let text: string;
      try {
        text = JSON.stringify({ id, cmd: command, args });
      } catch (error) {
        reject(new NativeError(command, errorText(error)));
        return;
      }
      this.pending.set(id, { command, resolve, reject });
      try {
        this.post(text);
      } catch (error) {
        this.pending.delete(id);
        reject(new NativeError(command, errorText(error)));
      }
    });
  }

  listen(event: string, handler: EventHandler): Unsubscribe {
    return this.listeners.add(event, handler);
  }

  /** Takes one message from the host, as JSON text or as an already parsed value. */
  receive(message: unknown): void {
    let value = message;
    if (typeof message === "string") {
      try {
        value = JSON.parse(message);
      } catch {
        return; // not ours: nothing to answer
      }
    }
    if (typeof value !== "object" || value === null) return;
    const record = value as Record<string, unknown>;
    if (typeof record.event === "string") {
      this.listeners.deliver(record.event, record.payload === undefined ? null : record.payload);
      return;
    }
    if (record.id === null && "err" in record) {
      this.failUnanswerable(String(record.err));
      return;
    }
    if (typeof record.id !== "number") return;
    const pending = this.pending.get(record.id);
    if (!pending) return;
    this.pending.delete(record.id);
    if ("err" in record) {
      pending.reject(new NativeError(pending.command, String(record.err)));
    } else if ("ok" in record) {
      pending.resolve(record.ok);
    } else {
      pending.reject(new NativeError(pending.command, "The host answered without a result"));
    }
  }

  /**
   * The host could not read one of our requests, not even its id, so that call's answer
   * will never come and there is no telling which call it was. Every call waiting now
   * fails with the host's text rather than leaving one of them, and whatever queues
   * behind it, waiting forever; answers that still arrive for them are ignored.
   */
  private failUnanswerable(message: string): void {
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const call of waiting) call.reject(new NativeError(call.command, message));
  }
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
