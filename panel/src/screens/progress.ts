// Counts the requests the progress bar tracks: it shows while any is running.
import { computed, signal, type ReadonlySignal } from "@preact/signals";

export interface Progress {
  readonly busy: ReadonlySignal<boolean>;
  /** Tracks one request until it settles, and hands its outcome on. */
  track<T>(request: Promise<T>): Promise<T>;
}

export function createProgress(): Progress {
  const running = signal(0);
  return {
    busy: computed(() => running.value > 0),
    async track(request) {
      running.value += 1;
      try {
        return await request;
      } finally {
        running.value -= 1;
      }
    },
  };
}
