import { afterEach, describe, expect, it } from "vitest";
import { configureStorage, pageStorage } from "../../src/storage/holder";
import { AUTH_KEY, CODE_VERIFIER_KEY } from "../../src/storage/keys";
import { createPageStorage, loadPageStorage, type PersistenceCommands } from "../../src/storage/storage";

/** Records every native call in order; calls named in `failing` reject with that text. */
function fakeNative(failing: Record<string, string> = {}, delayMs = 0) {
  const calls: [string, unknown][] = [];
  const call = (name: string, arg?: unknown) => {
    calls.push(arg === undefined ? [name, undefined] : [name, JSON.parse(JSON.stringify(arg))]);
    return new Promise((resolve, reject) =>
      setTimeout(() => (failing[name] ? reject(new Error(failing[name])) : resolve(null)), delayMs),
    );
  };
  const native: PersistenceCommands = {
    sessionSet: (value) => call("session_set", value),
    sessionDelete: () => call("session_delete"),
    prefsSave: (prefs) => call("prefs_save", prefs),
  };
  return { native, calls };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("storage areas", () => {
  it("get answers the keys found: one key, a list, or everything", async () => {
    const storage = createPageStorage(fakeNative().native, { a: 1, b: [2], c: null });
    expect(await storage.local.get("a")).toEqual({ a: 1 });
    expect(await storage.local.get(["b", "missing"])).toEqual({ b: [2] });
    expect(await storage.local.get()).toEqual({ a: 1, b: [2], c: null });
  });

  it("values are deep copies both ways", async () => {
    const storage = createPageStorage(fakeNative().native);
    const value = { list: [1, 2], at: new Date(0) };
    await storage.session.set({ v: value });
    value.list.push(3);
    const first = await storage.session.get("v");
    (first.v as { list: number[] }).list.push(4);
    expect(await storage.session.get("v")).toEqual({ v: { list: [1, 2], at: "1970-01-01T00:00:00.000Z" } });
  });

  it("a value JSON cannot carry fails the write and changes nothing", async () => {
    const storage = createPageStorage(fakeNative().native, { a: 1 });
    const circular: Record<string, unknown> = {};
    circular.self = circular;
    await expect(storage.local.set({ a: 2, b: circular })).rejects.toThrow();
    expect(await storage.local.get()).toEqual({ a: 1 });
  });

  it("notifies {oldValue, newValue} later in the same turn, after the write", async () => {
    const storage = createPageStorage(fakeNative().native, { kept: 1, gone: "x" });
    const seen: unknown[] = [];
    storage.addListener((changes, area) => seen.push([area, changes]));
    const write = storage.session.set({ fresh: true });
    expect(seen).toEqual([]);
    await write;
    await Promise.resolve();
    await storage.local.set({ kept: 2, same: undefined });
    await storage.local.remove(["gone", "never-there"]);
    await storage.local.set({ kept: 2 }); // unchanged: no notification
    await flush();
    expect(seen).toEqual([
      ["session", { fresh: { newValue: true } }],
      ["local", { kept: { oldValue: 1, newValue: 2 } }],
      ["local", { gone: { oldValue: "x" } }],
    ]);
  });

  it("clear removes every key of one area and reports each", async () => {
    const storage = createPageStorage(fakeNative().native, { a: 1 });
    await storage.session.set({ s: 1 });
    const seen: unknown[] = [];
    storage.addListener((changes, area) => seen.push([area, changes]));
    await storage.session.clear();
    await flush();
    expect(seen).toEqual([["session", { s: { oldValue: 1 } }]]);
    expect(await storage.local.get()).toEqual({ a: 1 });
  });

  it("a removed listener hears nothing more", async () => {
    const storage = createPageStorage(fakeNative().native);
    const seen: string[] = [];
    const listener = () => seen.push("x");
    storage.addListener(listener);
    await storage.session.set({ a: 1 });
    await flush();
    storage.removeListener(listener);
    await storage.session.set({ a: 2 });
    await flush();
    expect(seen).toEqual(["x"]);
  });
});

describe("persistence of the local area", () => {
  it.each([
    [
      "a preference saves every local key except the session and the verifier",
      { practiceSelection: "p-1" },
      [["prefs_save", { noteMode: "whole", practiceSelection: "p-1" }]],
    ],
    ["the session goes to the vault only", { [AUTH_KEY]: "{\"token\":1}" }, [["session_set", "{\"token\":1}"]]],
    ["a session that is not a string deletes the vault entry", { [AUTH_KEY]: null }, [["session_delete", undefined]]],
    ["the code verifier is never saved", { [CODE_VERIFIER_KEY]: "verifier" }, []],
    [
      "session and preference in one write: vault first, then preferences",
      { [AUTH_KEY]: "s2", hideInserted: true },
      [
        ["session_set", "s2"],
        ["prefs_save", { noteMode: "whole", hideInserted: true }],
      ],
    ],
  ])("%s", async (_name, items, expected) => {
    const { native, calls } = fakeNative();
    const storage = createPageStorage(native, { noteMode: "whole", [AUTH_KEY]: "s1", [CODE_VERIFIER_KEY]: "v" });
    await storage.local.set(items);
    expect(calls).toEqual(expected);
  });

  it("removing the session deletes it from the vault", async () => {
    const { native, calls } = fakeNative();
    const storage = createPageStorage(native, { [AUTH_KEY]: "s1", noteMode: "whole" });
    await storage.local.remove(AUTH_KEY);
    expect(calls).toEqual([["session_delete", undefined]]);
  });

  it("the session area is never persisted", async () => {
    const { native, calls } = fakeNative();
    const storage = createPageStorage(native);
    await storage.session.set({ noteCursor: { sections: [] } });
    await storage.session.clear();
    expect(calls).toEqual([]);
  });

  it("saves reach the native side in write order and never overlap", async () => {
    const { native, calls } = fakeNative({}, 5);
    let running = 0;
    let most = 0;
    const tracked = (fn: (...args: never[]) => Promise<unknown>) =>
      (async (...args: never[]) => {
        running++;
        most = Math.max(most, running);
        try {
          return await fn(...args);
        } finally {
          running--;
        }
      }) as never;
    const storage = createPageStorage(
      { sessionSet: tracked(native.sessionSet), sessionDelete: tracked(native.sessionDelete), prefsSave: tracked(native.prefsSave) },
      {},
    );
    await Promise.all([
      storage.local.set({ a: 1 }),
      storage.local.set({ [AUTH_KEY]: "s" }),
      storage.local.set({ b: 2 }),
      storage.local.remove(AUTH_KEY),
    ]);
    expect(calls).toEqual([
      ["prefs_save", { a: 1 }],
      ["session_set", "s"],
      ["prefs_save", { a: 1, b: 2 }],
      ["session_delete", undefined],
    ]);
    expect(most).toBe(1);
  });

  it("a failing session_set fails its own write only: memory changed, no notice, later saves go on", async () => {
    const { native, calls } = fakeNative({ session_set: "vault is locked" });
    const storage = createPageStorage(native, {});
    const seen: unknown[] = [];
    storage.addListener((changes) => seen.push(changes));
    const failing = storage.local.set({ [AUTH_KEY]: "s" });
    const later = storage.local.set({ hideInserted: true });
    await expect(failing).rejects.toThrow("vault is locked");
    await expect(later).resolves.toBeUndefined();
    await flush();
    expect(await storage.local.get(AUTH_KEY)).toEqual({ [AUTH_KEY]: "s" });
    expect(calls).toEqual([
      ["session_set", "s"],
      ["prefs_save", { hideInserted: true }],
    ]);
    expect(seen).toEqual([{ hideInserted: { newValue: true } }]);
  });

  it("a failing prefs_save does not stop the vault write of the same change", async () => {
    const { native, calls } = fakeNative({ prefs_save: "disk full" });
    const storage = createPageStorage(native, {});
    await expect(storage.local.set({ [AUTH_KEY]: "s", noteMode: "whole" })).rejects.toThrow("disk full");
    expect(calls.map(([name]) => name)).toEqual(["session_set", "prefs_save"]);
  });
});

describe("building the storage", () => {
  const loader = (prefs: () => Promise<unknown>, session: () => Promise<unknown>) => ({
    ...fakeNative().native,
    prefsLoad: prefs,
    sessionGet: session,
  });

  it("fills local from the preferences and the vault, leaving session empty", async () => {
    const storage = await loadPageStorage(
      loader(
        async () => ({ noteMode: "whole", [AUTH_KEY]: "stale", [CODE_VERIFIER_KEY]: "old" }),
        async () => "session-text",
      ),
    );
    expect(await storage.local.get()).toEqual({ noteMode: "whole", [AUTH_KEY]: "session-text" });
    expect(await storage.session.get()).toEqual({});
  });

  it.each([
    ["prefs_load fails", () => Promise.reject(new Error("bad file")), async () => null, {}],
    ["session_get fails", async () => ({ hideInserted: true }), () => Promise.reject(new Error("no vault")), { hideInserted: true }],
    ["prefs_load answers an array", async () => [1], async () => null, {}],
    ["session_get answers no string", async () => ({}), async () => 5, {}],
  ])("%s: the storage still builds", async (_name, prefs, session, expected) => {
    const storage = await loadPageStorage(loader(prefs, session));
    expect(await storage.local.get()).toEqual(expected);
  });
});

describe("storage holder", () => {
  afterEach(() => configureStorage(null));

  it("fails before it is filled, then answers the storage", () => {
    expect(() => pageStorage()).toThrow("Storage is not configured");
    const storage = createPageStorage(fakeNative().native);
    configureStorage(storage);
    expect(pageStorage()).toBe(storage);
  });
});
