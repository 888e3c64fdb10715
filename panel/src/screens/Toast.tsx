// The toast area: announced politely, with a close button.
import { useShell } from "./shell";

export function ToastArea() {
  const { toasts } = useShell();
  const toast = toasts.current.value;
  return (
    <div class="toast-area" role="status" aria-live="polite">
      {toast && (
        <div class="toast" key={toast.id}>
          <span class="toast-text">{toast.text}</span>
          <button type="button" class="toast-close" aria-label="Dismiss" onClick={() => toasts.dismiss(toast)}>
            {"\u00d7"}
          </button>
        </div>
      )}
    </div>
  );
}
