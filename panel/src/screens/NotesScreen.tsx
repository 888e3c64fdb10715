// The body of the panel screen: the notes list, and a note over it once one is
// opened. The list stays alive (hidden) under the note, so that coming back keeps
// its query, scroll and drill-down.
import { useState } from "preact/hooks";
import { useServices } from "../app/services";
import { chordOf } from "../app/state";
import { NotesList } from "./list/NotesList";
import { NoteView } from "./note/NoteView";
import type { EncounterItem } from "../data/encounters";

export interface NotesScreenProps {
  practiceName: string | null;
  onSwitchToPersonal: () => void;
  track?: <T>(request: Promise<T>) => Promise<T>;
}

export function NotesScreen({ practiceName, onSwitchToPersonal, track }: NotesScreenProps) {
  const { state } = useServices();
  const [open, setOpen] = useState<EncounterItem | null>(null);
  const status = state.hotkey.value;
  // Unknown until the native side has answered; null when no shortcut can be used.
  const chord = status === null ? undefined : chordOf(status);
  return (
    <div class="notes-screen">
      <div class="notes-screen-list" hidden={open !== null}>
        <NotesList
          active={open === null}
          practiceName={practiceName}
          onOpen={setOpen}
          onSwitchToPersonal={onSwitchToPersonal}
          {...(track ? { track } : {})}
        />
      </div>
      {open && (
        <NoteView
          key={open.id}
          item={open}
          chord={chord}
          onBack={() => setOpen(null)}
          onOpenSettings={() => (state.settingsOpen.value = true)}
          {...(track ? { track } : {})}
        />
      )}
    </div>
  );
}
