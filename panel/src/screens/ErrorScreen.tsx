// Shown when the account state could not be loaded at start.
import { Logo } from "./Logo";

export function ErrorScreen({ text, onRetry }: { text: string; onRetry: () => void }) {
  return (
    <div class="account-screen">
      <Logo />
      <div class="alert-box" role="alert">
        <p>{text}</p>
        <button type="button" class="button button-primary" onClick={onRetry}>
          Try again
        </button>
      </div>
    </div>
  );
}
