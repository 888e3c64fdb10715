// Every read and write of the note cursor goes through one first-in first-out
// queue, so an insert, a second shortcut press and a "setNextSection" never interleave.
import { createFifo } from "../util/fifo";
import type { StorageArea } from "../storage/area";
import { NOTE_CURSOR_KEY } from "../storage/keys";

/**
 * A step sees the stored value and answers what to store next (`null` removes the
 * cursor, absent leaves it) and what to hand its caller.
 */
export type CursorStep<T> = (stored: unknown) => Promise<CursorStepResult<T>> | CursorStepResult<T>;
export interface CursorStepResult<T> {
  next?: unknown;
  value: T;
}

export interface CursorQueue {
  run<T>(step: CursorStep<T>): Promise<T>;
}

export function createCursorQueue(area: () => StorageArea): CursorQueue {
  const fifo = createFifo();
  return {
    run<T>(step: CursorStep<T>): Promise<T> {
      return fifo.run(async () => {
        const session = area();
        const stored = (await session.get(NOTE_CURSOR_KEY))[NOTE_CURSOR_KEY] ?? null;
        const { next, value } = await step(stored);
        if (next === null) await session.remove(NOTE_CURSOR_KEY);
        else if (next !== undefined) await session.set({ [NOTE_CURSOR_KEY]: next });
        return value;
      });
    },
  };
}
