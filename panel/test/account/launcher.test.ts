import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createSignInLauncher } from "../../src/account/launcher";

describe("browser sign-in launcher", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const opened: string[] = [];
  const launcher = (open: (url: string) => Promise<unknown> = async (url) => opened.push(url)) =>
    createSignInLauncher("quorvel", open);

  it.each(["quorvel://auth/callback/?code=abc", "quorvel://auth/callback//?code=abc", "quorvel://auth/callback///"])(
    "opens the URL and resolves with the matching callback, trailing slashes allowed: %s",
    async (callback) => {
      const l = launcher();
      const changes: boolean[] = [];
      l.subscribe(() => changes.push(l.pending));
      const signIn = l.launch("https://auth.example/authorize");
      expect(l.redirectAddress).toBe("quorvel://auth/callback");
      expect(l.pending).toBe(true);
      expect(l.handleCallback("quorvel://auth/other?code=1")).toBe(false);
      expect(l.handleCallback("quorvel://auth/callbackx/?code=1")).toBe(false);
      expect(l.handleCallback("not a url")).toBe(false);
      expect(l.handleCallback(callback)).toBe(true);
      await expect(signIn).resolves.toBe(callback);
      expect(changes).toEqual([true, false]);
      expect(l.handleCallback("quorvel://auth/callback?code=again")).toBe(false);
    },
  );

  it.each([
    ["cancel", (l: ReturnType<typeof launcher>) => l.cancel(), "Sign-in was cancelled"],
    ["a second launch", (l: ReturnType<typeof launcher>) => void l.launch("https://b").catch(() => undefined), "Another sign-in started"],
    ["five minutes", () => vi.advanceTimersByTime(300_000), "Sign-in timed out. Try again."],
  ])("%s ends the pending sign-in", async (_name, act, message) => {
    const l = launcher();
    const signIn = l.launch("https://a");
    const outcome = signIn.catch((error: Error) => error.message);
    act(l);
    expect(await outcome).toBe(message);
  });

  it("a browser that cannot open fails the sign-in", async () => {
    const l = launcher(() => Promise.reject(new Error("no browser")));
    await expect(l.launch("https://a")).rejects.toThrow("Couldn't open your browser to sign in");
    expect(l.pending).toBe(false);
  });
});
