// The backend's auth client, created once per page with the page's HTTP route and
// the page's storage for it. The page loads this module on first use
// (account/context.ts): it is built into its own file, so it imports nothing but
// the client library, and the page imports only types from it statically.
import { GoTrueClient, type SupportedStorage } from "@supabase/auth-js";
import type { FetchFunction } from "../bridge/http";
import type { PageConfig } from "../config";

export { isAuthRetryableFetchError } from "@supabase/auth-js";

export type AuthClient = GoTrueClient;

export function createAuthClient(
  config: PageConfig,
  http: FetchFunction,
  storage: SupportedStorage,
  storageKey: string,
): AuthClient {
  return new GoTrueClient({
    url: `${config.supabaseUrl}/auth/v1`,
    headers: { apikey: config.supabaseAnonKey },
    storageKey,
    storage,
    persistSession: true,
    autoRefreshToken: false,
    detectSessionInUrl: false,
    flowType: "pkce",
    fetch: http,
  });
}
