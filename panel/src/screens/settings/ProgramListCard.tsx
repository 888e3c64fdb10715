// "Where the shortcut works": the program list of the shortcut. The user adds the
// program that last had the focus outside the panel.
import { useServices } from "../../app/services";
import { isHotkeyStatus } from "../../bridge/types";
import {
  PROGRAM_LIST_LIMIT,
  PROGRAM_LIST_RULE,
  programToAdd,
  withoutProgram,
} from "../../settings/program-list";
import { Card } from "./Card";

export function ProgramListCard() {
  const { state, native } = useServices();
  const list = state.hotkey.value?.allowlist ?? [];
  const candidate = programToAdd(list, state.lastProcess.value);
  const full = list.length >= PROGRAM_LIST_LIMIT;

  const send = (executables: string[]) => {
    native
      .setAllowlist(executables)
      .then((status) => {
        if (isHotkeyStatus(status)) state.hotkey.value = status;
      })
      .catch(() => undefined);
  };

  return (
    <Card id="settings-programs" title="Where the shortcut works">
      <p class="card-help">
        {list.length === 0
          ? "In every program. While quorvel runs, other programs can\u2019t use the same shortcut."
          : "Only in these programs. Everywhere else the keys do what they normally do."}
      </p>
      {list.length > 0 && (
        <ul class="program-list">
          {list.map((name) => (
            <li key={name} class="program-row">
              <span class="program-name">{name}</span>
              <button
                type="button"
                class="link-button"
                aria-label={`Remove ${name}`}
                onClick={() => send(withoutProgram(list, name))}
              >
                Remove
              </button>
            </li>
          ))}
        </ul>
      )}
      <div class="control-row">
        {candidate !== null && !full && (
          <button type="button" class="button" onClick={() => send([...list, candidate])}>
            Only in {candidate}
          </button>
        )}
        {list.length > 0 && (
          <button type="button" class="link-button" onClick={() => send([])}>
            Use in every program
          </button>
        )}
      </div>
      {/* A full list would refuse the program anyway; say why instead of offering it. */}
      {candidate !== null && full && <p class="card-help">{PROGRAM_LIST_RULE}</p>}
      {candidate === null && list.length === 0 && (
        <p class="card-help">Open your patient record program, then come back here to pick it.</p>
      )}
    </Card>
  );
}
