// The Settings screen, shown in place of the main screens while it is open. It is
// mounted afresh on every opening, so each opening asks the native side again.
import { AboutCard } from "./settings/AboutCard";
import { ProgramListCard } from "./settings/ProgramListCard";
import { ShortcutCard } from "./settings/ShortcutCard";
import { WindowCard } from "./settings/WindowCard";
import { Icon } from "./icons";

export function SettingsScreen({ onBack }: { onBack: () => void }) {
  return (
    <div class="screen settings" role="dialog" aria-modal="true" aria-labelledby="settings-title">
      <header class="header">
        <button type="button" class="icon-button" aria-label="Back" onClick={onBack}>
          <Icon name="arrowBack" size={20} />
        </button>
        <h1 class="header-title" id="settings-title">
          Settings
        </h1>
      </header>
      <main class="settings-body">
        <ShortcutCard />
        <ProgramListCard />
        <WindowCard />
        <AboutCard />
      </main>
    </div>
  );
}
