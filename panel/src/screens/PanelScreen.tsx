// The panel screen of a signed-in user with a practice: header, the banners just
// under it, then the notes list (and a note over it once opened).
import { PERSONAL } from "../account/state";
import { Banners } from "./Banners";
import { Header } from "./Header";
import { NotesScreen } from "./NotesScreen";
import { useShell } from "./shell";

export function PanelScreen() {
  const { account, progress } = useShell();
  const state = account.account.value;
  const practiceName = state?.practices.find((practice) => practice.id === state.practice)?.name ?? null;
  return (
    <div class="screen">
      <h1 class="visually-hidden">quorvel</h1>
      <Header
        account={state}
        onSelectPractice={(practiceId) => void account.selectPractice(practiceId)}
        onSignOut={() => void account.signOut()}
      />
      <Banners />
      <NotesScreen
        practiceName={practiceName}
        onSwitchToPersonal={() => void account.selectPractice(PERSONAL)}
        track={progress.track}
      />
    </div>
  );
}
