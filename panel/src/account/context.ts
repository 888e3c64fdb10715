// Everything the account and data messages work with, built once per page.
import type { FetchFunction } from "../bridge/http";
import type { PageConfig } from "../config";
import type { DataCaches } from "../data/caches";
import type { PageStorage } from "../storage/storage";
import { AUTH_KEY } from "../storage/keys";
import type { AuthClient } from "./auth-client";
import { createAuthStorage } from "./auth-storage";
import type { SignInLauncher } from "./launcher";

export interface AccountContext {
  config: PageConfig;
  storage: PageStorage;
  http: FetchFunction;
  launcher: SignInLauncher;
  caches: DataCaches;
  /** The auth client, loaded and created on first use. */
  client(): Promise<AuthClient>;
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

/**
 * The auth client is most of the page's weight and a saved session shows without it,
 * so its module is a separate file, loaded when a sign-in, a sign-out or a token
 * refresh first needs it.
 */
export const loadAuthModule = () => import("./auth-client");

export function createAccountContext(parts: AccountContextParts): AccountContext {
  let client: Promise<AuthClient> | null = null;
  return {
    ...parts,
    now: parts.now ?? (() => Date.now()),
    client() {
      client ??= loadAuthModule().then((module) =>
        module.createAuthClient(parts.config, parts.http, createAuthStorage(parts.storage.local), AUTH_KEY),
      );
      return client;
    },
  };
}
