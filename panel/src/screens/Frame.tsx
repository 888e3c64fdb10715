// The outermost frame: the main screens, hidden (not unmounted) while Settings is
// open, so that a list or note keeps its place when the user comes back. The
// keyboard focus moves to Settings when it opens and back to its opener after.
// The progress bar and the toasts stand over both.
import { useLayoutEffect, useRef } from "preact/hooks";
import { useServices } from "../app/services";
import { focusScreenStart, focusedWithin, returnFocus } from "../util/focus";
import { MainScreens } from "./MainScreens";
import { ProgressBar } from "./ProgressBar";
import { SettingsScreen } from "./SettingsScreen";
import { ToastArea } from "./Toast";

export function Frame() {
  const { state } = useServices();
  const settingsOpen = state.settingsOpen.value;
  const main = useRef<HTMLDivElement>(null);
  const settings = useRef<HTMLDivElement>(null);
  const opener = useRef<HTMLElement | null>(null);
  const shownOpen = useRef(settingsOpen);
  // Taken while rendering, before the main screens are hidden and lose the focus.
  if (settingsOpen && !shownOpen.current) opener.current = focusedWithin(main.current) ?? opener.current;

  useLayoutEffect(() => {
    if (settingsOpen === shownOpen.current) return;
    shownOpen.current = settingsOpen;
    if (settingsOpen) {
      focusScreenStart(settings.current);
    } else {
      returnFocus(opener.current, main.current);
      opener.current = null;
    }
  }, [settingsOpen]);

  return (
    <div class="frame">
      <ProgressBar />
      <div class="frame-main" hidden={settingsOpen} ref={main}>
        <MainScreens />
      </div>
      {settingsOpen && (
        <div class="frame-settings" ref={settings}>
          <SettingsScreen onBack={() => (state.settingsOpen.value = false)} />
        </div>
      )}
      <ToastArea />
    </div>
  );
}
