// The page's message groups and timers, plugged into the bootstrap by main.tsx.
import { createAccountContext, type AccountContext } from "../account/context";
import { accountHandlers } from "../account/handlers";
import { accessToken } from "../account/session";
import { createDataCaches } from "../data/caches";
import { dataHandlers } from "../data/handlers";
import { wrapDemo } from "../demo/handlers";
import type { PanelHooks } from "./bootstrap";
import { panelHooks } from "./plugins";
import type { PanelServices } from "./services";

const contexts = new WeakMap<PanelServices, AccountContext>();

/** The one account context of a running page. */
export function accountContext(services: PanelServices): AccountContext {
  let ctx = contexts.get(services);
  if (!ctx) {
    const { config, storage, http, launcher, guard, native } = services;
    ctx = createAccountContext({
      config,
      storage,
      http,
      launcher,
      caches: createDataCaches(() => storage.session),
      clearInsertState: async () => {
        guard.clear();
        await native.clearClipboard().catch(() => undefined);
      },
    });
    contexts.set(services, ctx);
  }
  return ctx;
}

// Replaced by the build with the flavour's name.
declare const __QUORVEL_BUILD_ENV__: string;

export const pageHooks: PanelHooks = {
  ...panelHooks,
  handlers: (services) => {
    const ctx = accountContext(services);
    return { ...accountHandlers(ctx), ...dataHandlers(ctx), ...panelHooks.handlers?.(services) };
  },
  refreshToken: (services) => accessToken(accountContext(services)),
  // The sample notes ride only in the builds that run them (the demo, and tests of it);
  // elsewhere the build drops them with this reference.
  wrapDemo: __QUORVEL_BUILD_ENV__ === "demo" || __QUORVEL_BUILD_ENV__ === "test" ? wrapDemo : undefined,
};
