// The panel screen of a signed-in user with a practice: header, the banners just
// under it, then the notes. The notes list takes the body's place.
import { useServices } from "../app/services";
import { Banners } from "./Banners";

export function PanelScreen() {
  const { state, appInfo } = useServices();
  return (
    <div class="screen">
      <header class="header">
        <span class="logo">quorvel</span>
        <button
          type="button"
          class="icon-button"
          aria-label="Settings"
          onClick={() => (state.settingsOpen.value = true)}
        >
          {"\u2699"}
        </button>
      </header>
      <Banners />
      <main class="screen-body placeholder">
        <p>Your notes will show here.</p>
        <p class="secondary">quorvel {appInfo.version}</p>
      </main>
    </div>
  );
}
