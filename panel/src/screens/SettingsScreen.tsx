// The Settings slot. The full Settings screen takes this place; until then it
// shows the shortcut in use and a way back.
import { useServices } from "../app/services";

export const DEFAULT_COMBO = "Ctrl+Shift+E";

export function SettingsScreen({ onBack }: { onBack: () => void }) {
  const { state } = useServices();
  const combo = state.hotkey.value?.combo || DEFAULT_COMBO;
  return (
    <div class="screen settings">
      <header class="header">
        <button type="button" class="icon-button" aria-label="Back" onClick={onBack}>
          {"\u2190"}
        </button>
        <h1 class="header-title">Settings</h1>
      </header>
      <main class="screen-body">
        <section class="card">
          <h2 class="card-heading">Insert shortcut</h2>
          <p>
            <kbd class="keycap">{combo}</kbd>
          </p>
        </section>
      </main>
    </div>
  );
}
