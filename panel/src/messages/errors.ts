// The error results every handler returns, and the errors handlers raise to
// produce them. Error results are values: nothing is thrown to the screens.

export const NETWORK_MESSAGE = "Can't reach quorvel. Check your connection and try again.";

export type ErrorResult =
  | { error: "signed-out" }
  | { error: "api"; status: number; message: string; code?: string | undefined }
  | { error: "network"; message: string }
  | { error: "auth"; message: string }
  | { error: "bad-request"; message: string }
  | { error: "no-note"; message: string };

export class SignedOutError extends Error {
  constructor() {
    super("signed-out");
    this.name = "SignedOutError";
  }
}

export class ApiError extends Error {
  constructor(
    readonly status: number,
    message: string,
    readonly code?: string,
  ) {
    super(message);
    this.name = "ApiError";
  }
}

export class NetworkError extends Error {
  constructor(message = NETWORK_MESSAGE) {
    super(message);
    this.name = "NetworkError";
  }
}

export class SignInError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "SignInError";
  }
}

export class BadRequestError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "BadRequestError";
  }
}

/** Anything with a property named `error` is an error result. */
export function isErrorResult(value: unknown): value is ErrorResult {
  return typeof value === "object" && value !== null && "error" in value;
}

/** Maps anything a handler throws to its error result. */
export function toErrorResult(thrown: unknown): ErrorResult {
  if (thrown instanceof SignedOutError) return { error: "signed-out" };
  if (thrown instanceof ApiError) {
    return { error: "api", status: thrown.status, message: thrown.message, code: thrown.code };
  }
  if (thrown instanceof NetworkError) return { error: "network", message: NETWORK_MESSAGE };
  if (thrown instanceof SignInError) return { error: "auth", message: thrown.message };
  if (thrown instanceof BadRequestError) return { error: "bad-request", message: thrown.message };
  // Everything else, a native command's error string included.
  return { error: "api", status: 0, message: thrown instanceof Error ? thrown.message : String(thrown) };
}
