// The page's listeners of native events, by event name. Shared by every transport so
// that subscribing, unsubscribing and delivery behave the same on a host and in tests.
import type { EventHandler, Unsubscribe } from "./transport";

export class EventListeners {
  private readonly byEvent = new Map<string, Set<EventHandler>>();

  add(event: string, handler: EventHandler): Unsubscribe {
    let handlers = this.byEvent.get(event);
    if (!handlers) {
      handlers = new Set();
      this.byEvent.set(event, handlers);
    }
    // Wrap so that subscribing the same function twice gives two independent subscriptions.
    const entry: EventHandler = (payload) => handler(payload);
    handlers.add(entry);
    return () => {
      handlers.delete(entry);
    };
  }

  deliver(event: string, payload: unknown): void {
    const handlers = this.byEvent.get(event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try {
        handler(payload);
      } catch (error) {
        // One failing listener must not keep the event from the others.
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  count(event: string): number {
    return this.byEvent.get(event)?.size ?? 0;
  }
}
