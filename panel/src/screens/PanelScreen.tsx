// The panel screen of a signed-in user with a practice: header, the banners just
// under it, then the notes. The notes list takes the body's place.
import { useServices } from "../app/services";
import { Banners } from "./Banners";
import { Header } from "./Header";
import { useShell } from "./shell";

export function PanelScreen() {
  const { appInfo } = useServices();
  const { account } = useShell();
  return (
    <div class="screen">
      <Header
        account={account.account.value}
        onSelectPractice={(practiceId) => void account.selectPractice(practiceId)}
        onSignOut={() => void account.signOut()}
      />
      <Banners />
      <main class="screen-body placeholder">
        <p>Your notes will show here.</p>
        <p class="secondary">quorvel {appInfo.version}</p>
      </main>
    </div>
  );
}
