// The browser sign-in launcher: opens the provider's page in the user's browser
// and waits for the program's sign-in link to come back as `auth-callback`.

export const SIGN_IN_TIMEOUT_MS = 300_000;
export const ANOTHER_SIGN_IN = "Another sign-in started";
export const SIGN_IN_TIMED_OUT = "Sign-in timed out. Try again.";
export const BROWSER_FAILED = "Couldn't open your browser to sign in";
export const SIGN_IN_CANCELLED = "Sign-in was cancelled";

export interface SignInLauncher {
  readonly redirectAddress: string;
  launch(url: string): Promise<string>;
  handleCallback(url: string): boolean;
  cancel(): void;
  readonly pending: boolean;
  subscribe(listener: () => void): () => void;
}

interface PendingSignIn {
  resolve(url: string): void;
  reject(error: Error): void;
  timer: ReturnType<typeof setTimeout>;
}

export function createSignInLauncher(
  scheme: string,
  openExternal: (url: string) => Promise<unknown>,
): SignInLauncher {
  const redirectAddress = `${scheme}://auth/callback`;
  const redirect = addressOf(redirectAddress);
  const listeners = new Set<() => void>();
  let current: PendingSignIn | null = null;

  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  const end = (sign: PendingSignIn, outcome: { url: string } | { error: string }) => {
    if (current !== sign) return;
    current = null;
    clearTimeout(sign.timer);
    if ("url" in outcome) sign.resolve(outcome.url);
    else sign.reject(new Error(outcome.error));
    notify();
  };

  return {
    redirectAddress,
    launch(url) {
      if (current) end(current, { error: ANOTHER_SIGN_IN });
      return new Promise<string>((resolve, reject) => {
        const sign: PendingSignIn = {
          resolve,
          reject,
          timer: setTimeout(() => end(sign, { error: SIGN_IN_TIMED_OUT }), SIGN_IN_TIMEOUT_MS),
        };
        current = sign;
        notify();
        openExternal(url).catch(() => end(sign, { error: BROWSER_FAILED }));
      });
    },
    handleCallback(url) {
      if (!current || redirect === null || addressOf(url) !== redirect) return false;
      end(current, { url });
      return true;
    },
    cancel() {
      if (current) end(current, { error: SIGN_IN_CANCELLED });
    },
    get pending() {
      return current !== null;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** Scheme, host and path (every trailing "/" removed, as the program does) of a URL, or null when it doesn't parse. */
function addressOf(url: string): string | null {
  try {
    const parsed = new URL(url);
    return `${parsed.protocol}//${parsed.host}${parsed.pathname.replace(/\/+$/, "")}`;
  } catch {
    return null;
  }
}
