// For an account that has not accepted the terms yet.
import { useServices } from "../app/services";
import { Logo } from "./Logo";
import { useShell } from "./shell";

export function SetupScreen() {
  const { native, config } = useServices();
  const { account } = useShell();
  return (
    <div class="account-screen">
      <Logo />
      <h1 class="account-heading">Finish setting up your account</h1>
      <p class="account-lead">Sign in at quorvel with this account and accept the terms. Then come back here.</p>
      <div class="button-column">
        <button type="button" class="button button-primary"
          onClick={() => void native.openExternal(config.apiBase).catch(() => undefined)}>
          Open quorvel
        </button>
        <button type="button" class="button" onClick={() => void account.revalidate()}>
          Check again
        </button>
        <button type="button" class="button" onClick={() => void account.signOut()}>
          Sign out
        </button>
      </div>
    </div>
  );
}
