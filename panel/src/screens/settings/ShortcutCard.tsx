// "Insert shortcut": shows the shortcut and records a new one from the keyboard.
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { ACTIVATING_ATTRIBUTE } from "../../app/activation";
import { useServices } from "../../app/services";
import { isHotkeyStatus } from "../../bridge/types";
import { DEFAULT_COMBO, PROBLEM_TEXTS, recorderStep } from "../../settings/shortcut-keys";
import { Card, Warning } from "./Card";

export const SAVE_FAILED_TEXT = "Couldn't change the shortcut. Try again.";

export function ShortcutCard() {
  const { state, native } = useServices();
  const hotkey = state.hotkey.value;
  const combo = hotkey ? hotkey.combo : DEFAULT_COMBO;
  const [recording, setRecording] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const recorder = useRef<HTMLButtonElement>(null);

  const save = (wanted: string) => {
    native
      .setHotkey(wanted)
      .then((status) => {
        if (!isHotkeyStatus(status)) throw new Error("set_hotkey answered without a status");
        state.hotkey.value = status;
      })
      .catch(() => setMessage(SAVE_FAILED_TEXT));
  };

  // A layout effect, so the capture is in place as soon as "Press the new shortcut"
  // shows: a key pressed right after the click is recorded, not lost to the page.
  useLayoutEffect(() => {
    if (!recording) return;
    // Capture on the window, ahead of every other handler of the page: while
    // recording, no key press reaches anything else.
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const step = recorderStep(event);
      if (step.kind === "cancel") {
        setRecording(false);
        setMessage(null);
      } else if (step.kind === "problem") {
        setMessage(PROBLEM_TEXTS[step.problem]);
      } else if (step.kind === "combo") {
        setRecording(false);
        setMessage(null);
        save(step.combo);
      }
    };
    const swallow = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", swallow, true);
    window.addEventListener("keypress", swallow, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("keyup", swallow, true);
      window.removeEventListener("keypress", swallow, true);
    };
  }, [recording]);

  const start = () => {
    setMessage(null);
    setRecording(true);
    recorder.current?.focus();
  };

  return (
    <Card id="settings-shortcut" title="Insert shortcut">
      <p class="card-help">Click a field in your patient record, then press the shortcut to insert the next section.</p>
      <div class="control-row">
        <button
          ref={recorder}
          type="button"
          class={recording ? "recorder recording" : "recorder"}
          {...{ [ACTIVATING_ATTRIBUTE]: "" }}
          aria-label={recording ? "Press the new shortcut" : `Shortcut ${combo}. Click to change`}
          onClick={start}
          onBlur={() => setRecording(false)}
        >
          {recording ? "Press the new shortcut\u2026" : <kbd class="keycap">{combo}</kbd>}
        </button>
        {combo !== DEFAULT_COMBO && !recording && (
          <button type="button" class="link-button" onClick={() => save(DEFAULT_COMBO)}>
            Reset to {DEFAULT_COMBO}
          </button>
        )}
      </div>
      {hotkey?.conflict === true && (
        <Warning>{`Another program already uses ${combo}. Choose a different shortcut.`}</Warning>
      )}
      {message !== null && <Warning>{message}</Warning>}
    </Card>
  );
}
