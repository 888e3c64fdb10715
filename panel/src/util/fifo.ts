// A first-in first-out chain: tasks run one after another in the order they were
// queued. A failing task fails only its own caller; the chain goes on.
export interface Fifo {
  run<T>(task: () => Promise<T> | T): Promise<T>;
}

export function createFifo(): Fifo {
  let tail: Promise<unknown> = Promise.resolve();
  return {
    run<T>(task: () => Promise<T> | T): Promise<T> {
      const result = tail.then(() => task());
      tail = result.then(
        () => undefined,
        () => undefined,
      );
      return result;
    },
  };
}
