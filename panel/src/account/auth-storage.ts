// Where the auth client keeps what it stores, built in the page's main file so that
// the lazily loaded client module shares no code with it.
import type { SupportedStorage } from "@supabase/auth-js";
import type { StorageArea } from "../storage/area";
import { AUTH_KEY, CODE_VERIFIER_KEY } from "../storage/keys";

/**
 * The client's storage: the session and the code verifier go to the `local` area
 * (which persists the first through the vault and never the second); any other key
 * the client keeps for itself (its per-flow PKCE book-keeping) stays in memory, so
 * that no verifier can reach the preferences file.
 */
export function createAuthStorage(local: StorageArea): SupportedStorage {
  const memory = new Map<string, string>();
  const inArea = (key: string) => key === AUTH_KEY || key === CODE_VERIFIER_KEY;
  return {
    async getItem(key) {
      if (!inArea(key)) return memory.get(key) ?? null;
      const value = (await local.get(key))[key];
      return typeof value === "string" ? value : null;
    },
    async setItem(key, value) {
      if (inArea(key)) await local.set({ [key]: value });
      else memory.set(key, value);
    },
    async removeItem(key) {
      if (inArea(key)) await local.remove(key);
      else memory.delete(key);
    },
  };
}
