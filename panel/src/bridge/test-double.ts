// An in-memory native side for tests and the browser test harness: each command
// is set up with a result, an error string or a function, optionally delayed, and
// every call is recorded in order.
import { EventListeners } from "./event-listeners";
import { NativeError, type EventHandler, type Transport, type Unsubscribe } from "./transport";

export interface CommandSetup {
  /** The success result (a copy is handed out on every call). */
  result?: unknown;
  /** The error string the command fails with; wins over `result`. */
  error?: string;
  /** Computes the answer from the arguments; a thrown value becomes the error string. */
  answer?: (args: Record<string, unknown>) => unknown;
  /** Milliseconds before the answer arrives. */
  delayMs?: number;
}

export interface RecordedCall {
  command: string;
  args: Record<string, unknown>;
}

export interface TestBridgeConfig {
  commands?: Record<string, CommandSetup>;
}

export class InMemoryBridge implements Transport {
  readonly calls: RecordedCall[] = [];
  private readonly setups = new Map<string, CommandSetup>();
  private readonly listeners = new EventListeners();

  constructor(config: TestBridgeConfig = {}) {
    for (const [command, setup] of Object.entries(config.commands ?? {})) {
      this.setups.set(command, setup);
    }
  }

  /** Sets up (or replaces) the answer of one command. */
  on(command: string, setup: CommandSetup): this {
    this.setups.set(command, setup);
    return this;
  }

  /** The recorded calls of one command, or the names of all calls in order. */
  callsOf(command: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  commandNames(): string[] {
    return this.calls.map((call) => call.command);
  }

  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    // Arguments cross the bridge as JSON, so they are recorded as JSON would carry them.
    const sent = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
    this.calls.push({ command, args: sent });
    const setup = this.setups.get(command);
    if (setup?.delayMs) await new Promise((resolve) => setTimeout(resolve, setup.delayMs));
    if (!setup) throw new NativeError(command, `${command} is not set up in the test bridge`);
    if (setup.error !== undefined) throw new NativeError(command, setup.error);
    let result = setup.result;
    if (setup.answer) {
      try {
        result = await setup.answer(sent);
      } catch (error) {
        throw new NativeError(command, error instanceof Error ? error.message : String(error));
      }
    }
    return result === undefined ? null : JSON.parse(JSON.stringify(result));
  }

  listen(event: string, handler: EventHandler): Unsubscribe {
    return this.listeners.add(event, handler);
  }

  /** Pushes an event to the page as the native side would. */
  emit(event: string, payload: unknown = null): void {
    const copy = payload === undefined ? null : JSON.parse(JSON.stringify(payload));
    this.listeners.deliver(event, copy);
  }

  listenerCount(event: string): number {
    return this.listeners.count(event);
  }
}
