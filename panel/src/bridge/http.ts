// The page's HTTP route. The content security policy lets the web view connect
// nowhere, so every request of the page (sign-in, notes API) is handed to the
// native side as one `http_fetch` command. The route looks like `fetch` so that
// libraries that accept a fetch function can use it unchanged.
import type { HttpResponse } from "./types";

export type FetchFunction = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;

interface HttpFetcher {
  httpFetch(request: {
    method: string;
    url: string;
    headers: Record<string, string>;
    body: string | null;
  }): Promise<HttpResponse>;
}

const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

export function createRoutedFetch(native: HttpFetcher): FetchFunction {
  return async (input, init) => {
    // Request normalises every accepted body kind and header form for us.
    const request = new Request(input, init);
    const signal = init?.signal ?? request.signal;
    throwIfAborted(signal);
    const headers: Record<string, string> = {};
    request.headers.forEach((value, name) => {
      headers[name.toLowerCase()] = value;
    });
    const method = request.method.toUpperCase();
    let body: string | null = null;
    if (method !== "GET" && method !== "HEAD") {
      const given = init?.body;
      if (typeof given === "string") body = given;
      else if (given instanceof URLSearchParams) {
        body = given.toString();
        headers["content-type"] ??= "application/x-www-form-urlencoded;charset=UTF-8";
      } else body = await request.text();
    }

    let answer: HttpResponse;
    try {
      answer = await abortable(
        native.httpFetch({ method, url: request.url, headers, body }),
        signal,
      );
    } catch (error) {
      if (isAbort(error)) throw error;
      // fetch reports a request that could not be made as a TypeError.
      throw new TypeError(error instanceof Error ? error.message : String(error));
    }
    if (!answer || typeof answer.status !== "number" || answer.status < 200 || answer.status > 599) {
      throw new TypeError("The HTTP route gave an answer without a valid status");
    }
    const responseBody = NULL_BODY_STATUSES.has(answer.status) ? null : (answer.body ?? "");
    return new Response(responseBody, {
      status: answer.status,
      headers: answer.headers ?? {},
    });
  };
}

function throwIfAborted(signal: AbortSignal | null | undefined): void {
  if (signal?.aborted) throw abortError();
}

function abortable<T>(promise: Promise<T>, signal: AbortSignal | null | undefined): Promise<T> {
  if (!signal) return promise;
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortError());
    signal.addEventListener("abort", onAbort, { once: true });
    promise.then(
      (value) => {
        signal.removeEventListener("abort", onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener("abort", onAbort);
        reject(error);
      },
    );
  });
}

function abortError(): Error {
  return new DOMException("The request was aborted", "AbortError");
}

function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === "AbortError";
}
