// Choosing the practice whose notes the panel shows.
import { useState } from "preact/hooks";
import { PERSONAL, roleLabel, type AccountState } from "../account/state";
import { useServices } from "../app/services";
import { isErrorResult } from "../messages/errors";
import { errorText } from "../messages/messenger";
import { useShell } from "./shell";

export function PracticePicker({ state }: { state: AccountState }) {
  const { sendMessage } = useServices();
  const { account } = useShell();
  const [opening, setOpening] = useState<string | null>(null);
  const [error, setError] = useState("");

  const choose = async (practiceId: string) => {
    setOpening(practiceId);
    setError("");
    const result = await sendMessage({ type: "selectPractice", practiceId });
    setOpening(null);
    if (isErrorResult(result)) setError(errorText(result));
    else account.apply(result);
  };

  const options = [
    ...state.practices.map((practice) => ({
      id: practice.id,
      name: practice.name,
      detail: roleLabel(practice.role),
      isDefault: practice.isDefault,
    })),
    { id: PERSONAL, name: "Personal", detail: "Your own notes", isDefault: false },
  ];
  return (
    <div class="account-screen picker">
      <h1 class="account-heading">Choose a practice</h1>
      <p class="account-lead">Notes from this practice will show here.</p>
      <ul class="practice-list">
        {options.map((option) => {
          const current = state.practice === option.id;
          return (
            <li key={option.id}>
              <button type="button" class={`practice-option${current ? " is-current" : ""}`}
                aria-current={current ? "true" : undefined} disabled={opening !== null}
                onClick={() => void choose(option.id)}>
                <span class="practice-name">{option.name}</span>
                <span class="practice-detail">
                  {opening === option.id ? "Opening…" : option.detail}
                  {option.isDefault && <span class="tag">default</span>}
                </span>
              </button>
            </li>
          );
        })}
      </ul>
      {error && (
        <p class="form-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
