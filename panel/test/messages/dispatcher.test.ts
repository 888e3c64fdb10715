import { describe, expect, it, vi } from "vitest";
import { NativeError } from "../../src/bridge/transport";
import { createDispatcher } from "../../src/messages/dispatcher";
import {
  ApiError,
  BadRequestError,
  NetworkError,
  SignedOutError,
  SignInError,
} from "../../src/messages/errors";
import { createMessenger, errorText } from "../../src/messages/messenger";

describe("dispatcher", () => {
  const send = createDispatcher({
    echo: (message) => ({ got: message }),
    later: async () => "done",
    fail: (message) => {
      throw message.thrown;
    },
  });

  it("calls the handler named by type with the whole message", async () => {
    expect(await send({ type: "echo", a: 1 })).toEqual({ got: { type: "echo", a: 1 } });
    expect(await send({ type: "later" })).toBe("done");
  });

  it.each([
    ["no message", undefined, "Missing message type"],
    ["a string", "echo", "Missing message type"],
    ["no type", { a: 1 }, "Missing message type"],
    ["a numeric type", { type: 3 }, "Missing message type"],
    ["an unknown type", { type: "nope" }, "Unknown message: nope"],
    ["an inherited name", { type: "constructor" }, "Unknown message: constructor"],
    ["another inherited name", { type: "toString" }, "Unknown message: toString"],
  ])("%s answers a bad-request error", async (_name, message, text) => {
    expect(await send(message)).toEqual({ error: "bad-request", message: text });
  });

  it.each([
    ["SignedOutError", new SignedOutError(), { error: "signed-out" }],
    ["ApiError", new ApiError(404, "Not found", "missing"), { error: "api", status: 404, message: "Not found", code: "missing" }],
    [
      "NetworkError",
      new NetworkError("fetch failed"),
      { error: "network", message: "Can't reach quorvel. Check your connection and try again." },
    ],
    ["SignInError", new SignInError("Invalid login"), { error: "auth", message: "Invalid login" }],
    ["BadRequestError", new BadRequestError("email is required"), { error: "bad-request", message: "email is required" }],
    ["a native error string", new NativeError("copy_text", "Clipboard busy"), { error: "api", status: 0, message: "Clipboard busy" }],
    ["a plain Error", new TypeError("x is undefined"), { error: "api", status: 0, message: "x is undefined" }],
    ["a thrown string", "boom", { error: "api", status: 0, message: "boom" }],
    ["a thrown number", 42, { error: "api", status: 0, message: "42" }],
  ])("maps a thrown %s", async (_name, thrown, expected) => {
    expect(await send({ type: "fail", thrown })).toEqual(expected);
  });
});

describe("screens' message function", () => {
  it("a send that throws answers the unreachable text", async () => {
    const message = createMessenger(
      () => Promise.reject(new Error("gone")),
      () => null,
    );
    expect(await message({ type: "getAuthState" })).toEqual({
      error: "network",
      message: "Couldn't reach quorvel. Quit quorvel from the tray and open it again.",
    });
  });

  it("a signed-out result also calls the current signed-out callback", async () => {
    const callback = vi.fn();
    let current: (() => void) | null = null;
    const message = createMessenger(async (m) => ((m as { type: string }).type === "a" ? { error: "signed-out" } : { ok: 1 }), () => current) as (
      message: { type: string },
    ) => Promise<unknown>;
    await message({ type: "a" }); // no callback yet: nothing to call
    current = callback;
    expect(await message({ type: "b" })).toEqual({ ok: 1 });
    expect(callback).not.toHaveBeenCalled();
    expect(await message({ type: "a" })).toEqual({ error: "signed-out" });
    expect(callback).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ error: "signed-out" }, "You were signed out. Sign in again."],
    [{ error: "api", status: 500, message: "Request failed (500)" }, "Request failed (500)"],
    [{ error: "api", status: 0, message: "" }, "Something went wrong. Try again."],
    [{ error: "network" }, "Something went wrong. Try again."],
    [{ error: "bad-request", message: 7 }, "Something went wrong. Try again."],
  ])("error text of %j is %j", (result, text) => {
    expect(errorText(result)).toBe(text);
  });
});
