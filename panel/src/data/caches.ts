// The memory-only caches of the notes data, kept in the `session` area, and the
// generation number that keeps answers to requests made before a clear out of them.
import type { StorageArea } from "../storage/area";
import { NOTE_CURSOR_KEY } from "../storage/keys";

export const AUTH_SNAPSHOT_KEY = "authSnapshot";
export const LIST_CACHE_PREFIX = "encounters:";
export const NOTE_CACHE_PREFIX = "notes:";

export interface DataCaches {
  /** Rises by one at every clear. */
  readonly generation: number;
  /** Raises the generation, then drops the snapshot, the note cursor and every cached list and note. */
  clear(): Promise<void>;
}

export function createDataCaches(session: () => StorageArea): DataCaches {
  let generation = 0;
  return {
    get generation() {
      return generation;
    },
    async clear() {
      generation += 1;
      const area = session();
      const keys = Object.keys(await area.get()).filter(
        (key) => key.startsWith(LIST_CACHE_PREFIX) || key.startsWith(NOTE_CACHE_PREFIX),
      );
      await area.remove([AUTH_SNAPSHOT_KEY, NOTE_CURSOR_KEY, ...keys]);
    },
  };
}
