// The backend's auth client, created once per page with the page's HTTP route and
// a storage adapter over the `local` area.
import { GoTrueClient, type SupportedStorage } from "@supabase/auth-js";
import type { FetchFunction } from "../bridge/http";
import type { PageConfig } from "../config";
import type { StorageArea } from "../storage/area";
import { AUTH_KEY, CODE_VERIFIER_KEY } from "../storage/keys";

export type AuthClient = GoTrueClient;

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

export function createAuthClient(config: PageConfig, http: FetchFunction, local: StorageArea): AuthClient {
  return new GoTrueClient({
    url: `${config.supabaseUrl}/auth/v1`,
    headers: { apikey: config.supabaseAnonKey },
    storageKey: AUTH_KEY,
    storage: createAuthStorage(local),
    persistSession: true,
    autoRefreshToken: false,
    detectSessionInUrl: false,
    flowType: "pkce",
    fetch: http,
  });
}
