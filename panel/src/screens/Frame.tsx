// The outermost frame: the main screens, hidden (not unmounted) while Settings is
// open, so that a list or note keeps its place when the user comes back.
import { useServices } from "../app/services";
import { MainScreens } from "./MainScreens";
import { SettingsScreen } from "./SettingsScreen";

export function Frame() {
  const { state } = useServices();
  const settingsOpen = state.settingsOpen.value;
  return (
    <div class="frame">
      <div class="frame-main" hidden={settingsOpen}>
        <MainScreens />
      </div>
      {settingsOpen && <SettingsScreen onBack={() => (state.settingsOpen.value = false)} />}
    </div>
  );
}
