// The outermost frame: the main screens, hidden (not unmounted) while Settings is
// open, so that a list or note keeps its place when the user comes back; the
// progress bar and the toasts over both.
import { useServices } from "../app/services";
import { MainScreens } from "./MainScreens";
import { ProgressBar } from "./ProgressBar";
import { SettingsScreen } from "./SettingsScreen";
import { ToastArea } from "./Toast";

export function Frame() {
  const { state } = useServices();
  const settingsOpen = state.settingsOpen.value;
  return (
    <div class="frame">
      <ProgressBar />
      <div class="frame-main" hidden={settingsOpen}>
        <MainScreens />
      </div>
      {settingsOpen && <SettingsScreen onBack={() => (state.settingsOpen.value = false)} />}
      <ToastArea />
    </div>
  );
}
