// The main screens' slot. Sign-in, the notes list and the note view take this
// place as they arrive; until then a plain home screen stands here, laid out as
// the panel screen: header, then the banners, then the body.
import { useServices } from "../app/services";
import { Banners } from "./Banners";

export function MainScreens() {
  const { state, appInfo } = useServices();
  return (
    <div class="screen">
      <header class="header">
        <h1 class="logo">quorvel</h1>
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
