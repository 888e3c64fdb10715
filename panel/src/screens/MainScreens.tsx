// The main screens' slot. Sign-in, the notes list and the note view take this
// place as they arrive; until then a plain home screen stands here, laid out as
// the panel screen: header, then the banners, then the body.
import { useServices } from "../app/services";
import { Banners } from "./Banners";
import { Header } from "./Header";

export function MainScreens() {
  const { appInfo, sendMessage } = useServices();
  return (
    <div class="screen">
      <h1 class="visually-hidden">quorvel</h1>
      <Header
        account={null}
        onSelectPractice={(practiceId) => void sendMessage({ type: "selectPractice", practiceId })}
        onSignOut={() => void sendMessage({ type: "signOut" })}
      />
      <Banners />
      <main class="screen-body placeholder">
        <p>Your notes will show here.</p>
        <p class="secondary">quorvel {appInfo.version}</p>
      </main>
    </div>
  );
}
