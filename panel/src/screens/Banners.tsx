// The banners every main screen carries, in this order: shortcut conflict,
// pending browser sign-in, update ready.
import { useServices } from "../app/services";

export function conflictText(combo: string): string {
  return `Another program uses ${combo}. Insert with the panel\u2019s buttons, or pick another shortcut.`;
}
export const SIGN_IN_PENDING_TEXT = "Finish signing in in your browser, then come back here.";
export const UPDATE_READY_TEXT = "An update to quorvel is ready.";

export function Banners() {
  const { state, launcher, native } = useServices();
  const hotkey = state.hotkey.value;
  const conflict = hotkey?.conflict === true;
  const signInPending = state.signInPending.value;
  const updateReady = state.update.value.state === "ready";
  if (!conflict && !signInPending && !updateReady) return null;
  return (
    <div class="banners">
      {conflict && (
        <div class="banner banner-warning" role="alert">
          <span>{conflictText(hotkey.combo)}</span>{" "}
          <button type="button" class="link-button" onClick={() => (state.settingsOpen.value = true)}>
            Change shortcut
          </button>
        </div>
      )}
      {signInPending && (
        <div class="banner" role="status">
          <span>{SIGN_IN_PENDING_TEXT}</span>{" "}
          <button type="button" class="link-button" onClick={() => launcher.cancel()}>
            Cancel
          </button>
        </div>
      )}
      {updateReady && (
        <div class="banner" role="status">
          <span>{UPDATE_READY_TEXT}</span>{" "}
          <button
            type="button"
            class="link-button"
            onClick={() => {
              native.restartToUpdate().catch(() => undefined);
            }}
          >
            Restart now
          </button>
        </div>
      )}
    </div>
  );
}
