// Everything the account and data messages work with, built once per page.
import type { FetchFunction } from "../bridge/http";
import type { PageConfig } from "../config";
import type { DataCaches } from "../data/caches";
import type { PageStorage } from "../storage/storage";
import { createAuthClient, type AuthClient } from "./auth-client";
import type { SignInLauncher } from "./launcher";

export interface AccountContext {
  config: PageConfig;
  storage: PageStorage;
  http: FetchFunction;
  launcher: SignInLauncher;
  caches: DataCaches;
  /** The auth client, created on first use. */
  client(): AuthClient;
  /** Forgets the insert guards and clears the clipboard; failures ignored. */
  clearInsertState(): Promise<void>;
  now(): number;
}

export interface AccountContextParts {
  config: PageConfig;
  storage: PageStorage;
  http: FetchFunction;
  launcher: SignInLauncher;
  caches: DataCaches;
  clearInsertState(): Promise<void>;
  now?: () => number;
}

export function createAccountContext(parts: AccountContextParts): AccountContext {
  let client: AuthClient | null = null;
  return {
    ...parts,
    now: parts.now ?? (() => Date.now()),
    client() {
      client ??= createAuthClient(parts.config, parts.http, parts.storage.local);
      return client;
    },
  };
}
