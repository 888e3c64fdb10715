// The one process-wide storage, filled by the bootstrap.
import type { PageStorage } from "./storage";

let current: PageStorage | null = null;

export function configureStorage(storage: PageStorage | null): void {
  current = storage;
}

export function pageStorage(): PageStorage {
  if (!current) throw new Error("Storage is not configured");
  return current;
}
