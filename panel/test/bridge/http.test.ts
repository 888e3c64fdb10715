import { describe, expect, it } from "vitest";
import { createRoutedFetch } from "../../src/bridge/http";
import { NativeError } from "../../src/bridge/transport";
import type { HttpRequest, HttpResponse } from "../../src/bridge/types";

function route(answer: (request: HttpRequest) => Promise<HttpResponse>) {
  const requests: HttpRequest[] = [];
  const fetch = createRoutedFetch({
    httpFetch: (request) => {
      requests.push(request);
      return answer(request);
    },
  });
  return { fetch, requests };
}

describe("HTTP route", () => {
  it("hands method, URL, headers and body to the native side and builds the response", async () => {
    const { fetch, requests } = route(async () => ({
      status: 201,
      headers: { "content-type": "application/json" },
      body: '{"ok":true}',
    }));
    const response = await fetch("https://api.example/v1/token?grant=pkce", {
      method: "post",
      headers: { "Content-Type": "application/json", Authorization: "Bearer t" },
      body: JSON.stringify({ code: "c" }),
    });
    expect(requests).toEqual([
      {
        method: "POST",
        url: "https://api.example/v1/token?grant=pkce",
        headers: { authorization: "Bearer t", "content-type": "application/json" },
        body: '{"code":"c"}',
      },
    ]);
    expect(response.status).toBe(201);
    expect(response.headers.get("Content-Type")).toBe("application/json");
    expect(await response.json()).toEqual({ ok: true });
  });

  it("sends no body with GET and a form body as text", async () => {
    const { fetch, requests } = route(async () => ({ status: 204, headers: {}, body: "" }));
    const empty = await fetch("https://a.example/x");
    await fetch("https://a.example/y", { method: "POST", body: new URLSearchParams({ a: "1 2" }) });
    expect(empty.status).toBe(204);
    expect(requests[0]).toMatchObject({ method: "GET", body: null });
    expect(requests[1]).toMatchObject({ body: "a=1+2" });
    expect(requests[1]!.headers["content-type"]).toContain("application/x-www-form-urlencoded");
  });

  it("a native failure looks like a failed fetch", async () => {
    const { fetch } = route(() => Promise.reject(new NativeError("http_fetch", "Couldn't resolve host name")));
    const failure = await fetch("https://down.example/").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TypeError);
    expect((failure as Error).message).toBe("Couldn't resolve host name");
  });

  it("an answer without a usable status is a failed fetch", async () => {
    const { fetch } = route(async () => ({ status: 0, headers: {}, body: "" }));
    await expect(fetch("https://a.example/")).rejects.toBeInstanceOf(TypeError);
  });

  it("an aborted request rejects with AbortError", async () => {
    const { fetch } = route(() => new Promise(() => undefined));
    const controller = new AbortController();
    const pending = fetch("https://slow.example/", { signal: controller.signal });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
  });
});
