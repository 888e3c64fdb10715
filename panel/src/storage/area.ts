// One key-value area of the page's storage. Values are kept as JSON text, so every
// value going in or out is a deep copy, and a write that changes nothing is no change.

export type AreaName = "local" | "session";

export interface StorageChange {
  oldValue?: unknown;
  newValue?: unknown;
}

export type StorageChanges = Record<string, StorageChange>;

export interface StorageArea {
  /** The values of the keys found: one key, a list of keys, or everything when none given. */
  get(keys?: string | string[] | null): Promise<Record<string, unknown>>;
  set(items: Record<string, unknown>): Promise<void>;
  remove(keys: string | string[]): Promise<void>;
  clear(): Promise<void>;
}

/**
 * Called after the in-memory change with the changed keys; the write fails (and
 * nothing is announced) when the returned promise rejects.
 */
export type Persist = (changedKeys: string[], area: MemoryArea) => Promise<void>;

export type Announce = (changes: StorageChanges, area: AreaName) => void;

export class MemoryArea implements StorageArea {
  private readonly values = new Map<string, string>();

  constructor(
    readonly name: AreaName,
    private readonly announce: Announce,
    private readonly persist: Persist | null = null,
    initial: Record<string, unknown> = {},
  ) {
    for (const [key, value] of Object.entries(initial)) {
      const text = JSON.stringify(value);
      if (text !== undefined) this.values.set(key, text);
    }
  }

  async get(keys?: string | string[] | null): Promise<Record<string, unknown>> {
    const wanted = keys == null ? [...this.values.keys()] : typeof keys === "string" ? [keys] : keys;
    const found: Record<string, unknown> = {};
    for (const key of wanted) {
      const text = this.values.get(key);
      if (text !== undefined) found[key] = JSON.parse(text);
    }
    return found;
  }

  /** Every value as a fresh copy, synchronously (for persistence snapshots). */
  snapshot(): Record<string, unknown> {
    const all: Record<string, unknown> = {};
    for (const [key, text] of this.values) all[key] = JSON.parse(text);
    return all;
  }

  set(items: Record<string, unknown>): Promise<void> {
    // Serialise everything first, so that a value JSON can't carry changes nothing.
    let texts: [string, string][];
    try {
      texts = Object.entries(items).flatMap(([key, value]) => {
        const text = JSON.stringify(value);
        return text === undefined ? [] : [[key, text] as [string, string]];
      });
    } catch (error) {
      return Promise.reject(error);
    }
    const changes: Record<string, [string | undefined, string | undefined]> = {};
    for (const [key, text] of texts) {
      const old = this.values.get(key);
      if (old === text) continue;
      changes[key] = [old, text];
      this.values.set(key, text);
    }
    return this.finish(changes);
  }

  remove(keys: string | string[]): Promise<void> {
    const list = typeof keys === "string" ? [keys] : keys;
    const changes: Record<string, [string | undefined, string | undefined]> = {};
    for (const key of list) {
      const old = this.values.get(key);
      if (old === undefined) continue;
      changes[key] = [old, undefined];
      this.values.delete(key);
    }
    return this.finish(changes);
  }

  clear(): Promise<void> {
    return this.remove([...this.values.keys()]);
  }

  private async finish(
    changes: Record<string, [string | undefined, string | undefined]>,
  ): Promise<void> {
    const keys = Object.keys(changes);
    if (keys.length === 0) return;
    if (this.persist) await this.persist(keys, this);
    this.announce(toChanges(changes), this.name);
  }
}

function toChanges(raw: Record<string, [string | undefined, string | undefined]>): StorageChanges {
  const changes: StorageChanges = {};
  for (const [key, [oldText, newText]] of Object.entries(raw)) {
    const change: StorageChange = {};
    if (oldText !== undefined) change.oldValue = JSON.parse(oldText);
    if (newText !== undefined) change.newValue = JSON.parse(newText);
    changes[key] = change;
  }
  return changes;
}
