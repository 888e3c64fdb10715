// The sign-in screen: a browser sign-in with Google or Apple, or e-mail and password.
import { useState } from "preact/hooks";
import { useServices } from "../app/services";
import { isErrorResult } from "../messages/errors";
import type { MessageOf } from "../messages/map";
import { errorText } from "../messages/messenger";
import { Logo } from "./Logo";
import { useShell } from "./shell";

export const SIGN_IN_FAILED = "Couldn't sign you in. Try again.";

function GoogleMark() {
  return (
    <svg class="provider-mark" viewBox="0 0 18 18" aria-hidden="true">
      <path fill="#4285F4" d="M17.6 9.2c0-.6-.1-1.2-.2-1.8H9v3.4h4.8a4.1 4.1 0 0 1-1.8 2.7v2.2h2.9c1.7-1.6 2.7-3.9 2.7-6.5z" />
      <path fill="#34A853" d="M9 18c2.4 0 4.5-.8 6-2.2l-2.9-2.2c-.8.5-1.8.9-3.1.9-2.4 0-4.4-1.6-5.1-3.8H.9v2.3A9 9 0 0 0 9 18z" />
      <path fill="#FBBC05" d="M3.9 10.7a5.4 5.4 0 0 1 0-3.4V5H.9a9 9 0 0 0 0 8z" />
      <path fill="#EA4335" d="M9 3.6c1.3 0 2.5.5 3.4 1.4l2.6-2.6A9 9 0 0 0 .9 5l3 2.3C4.6 5.2 6.6 3.6 9 3.6z" />
    </svg>
  );
}

function AppleMark() {
  return (
    <svg class="provider-mark" viewBox="0 0 18 18" aria-hidden="true">
      <path
        fill="#000000"
        d="M14.6 9.6c0-2 1.6-2.9 1.7-3a3.7 3.7 0 0 0-2.9-1.6c-1.2-.1-2.4.7-3 .7s-1.6-.7-2.6-.7A3.9 3.9 0 0 0 4.5 7c-1.4 2.4-.4 6 1 8 .7 1 1.5 2 2.5 2s1.4-.6 2.6-.6 1.5.6 2.6.6 1.7-1 2.4-2a8 8 0 0 0 1-2.2 3.4 3.4 0 0 1-2-3.2zM12.6 3.6A3.4 3.4 0 0 0 13.4 1a3.5 3.5 0 0 0-2.3 1.2 3.3 3.3 0 0 0-.8 2.4 2.9 2.9 0 0 0 2.3-1z"
      />
    </svg>
  );
}

export function SignInScreen() {
  const { sendMessage, native, config, state } = useServices();
  const { account } = useShell();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [running, setRunning] = useState(false);
  const [error, setError] = useState("");
  // A browser sign-in is pending as long as the launcher waits, even past this screen's own call.
  const busy = running || state.signInPending.value;

  const run = async (message: MessageOf<"signInWithOAuth"> | MessageOf<"signInWithPassword">) => {
    setRunning(true);
    setError("");
    const result = await sendMessage(message);
    setRunning(false);
    if (isErrorResult(result)) setError(errorText(result));
    else if (typeof result === "object" && result !== null && result.signedIn === true) account.apply(result);
    else setError(SIGN_IN_FAILED);
  };
  const open = (url: string) => {
    native.openExternal(url).catch(() => undefined);
  };

  return (
    <div class="account-screen sign-in">
      <Logo />
      <p class="account-lead">Sign in to insert your notes into the patient record.</p>
      <div class="provider-buttons">
        <button type="button" class="button provider-button" disabled={busy}
          onClick={() => void run({ type: "signInWithOAuth", provider: "google" })}>
          <GoogleMark />
          Continue with Google
        </button>
        <button type="button" class="button provider-button" disabled={busy}
          onClick={() => void run({ type: "signInWithOAuth", provider: "apple" })}>
          <AppleMark />
          Continue with Apple
        </button>
      </div>
      <div class="separator" role="separator">
        <span>or</span>
      </div>
      <form
        class="sign-in-form"
        noValidate={false}
        onSubmit={(event) => {
          event.preventDefault();
          void run({ type: "signInWithPassword", email, password });
        }}
      >
        <label class="field">
          <span class="field-label">Email</span>
          <input type="email" name="email" autoComplete="username" required disabled={busy} value={email}
            onInput={(event) => setEmail(event.currentTarget.value)} />
        </label>
        <label class="field">
          <span class="field-label">Password</span>
          <input type="password" name="password" autoComplete="current-password" required disabled={busy}
            value={password} onInput={(event) => setPassword(event.currentTarget.value)} />
        </label>
        <p class="form-error">{error && <span role="alert">{error}</span>}</p>
        <button type="submit" class="button button-primary" disabled={busy}>
          {busy ? "Signing in…" : "Sign in"}
        </button>
      </form>
      <section class="newcomer">
        <p>
          <strong>New to quorvel?</strong> It writes your SOAP notes from the appointment, ready to insert here.
        </p>
        <div class="newcomer-links">
          <button type="button" class="button" disabled={busy} onClick={() => open(`${config.apiBase}/sign-up`)}>
            Join now
          </button>
          <button type="button" class="button" disabled={busy} onClick={() => open(config.productUrl)}>
            Learn more
          </button>
          <button type="button" class="button" disabled={busy} onClick={() => open(config.docsUrl)}>
            Docs
          </button>
        </div>
      </section>
    </div>
  );
}
