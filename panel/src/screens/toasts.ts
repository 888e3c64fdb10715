// Toasts: one at a time, a new one replaces the old, each gone after 6 seconds.
import { signal, type Signal } from "@preact/signals";

export const TOAST_MS = 6_000;

export interface Toast {
  id: number;
  text: string;
}

export interface Toasts {
  readonly current: Signal<Toast | null>;
  show(text: string): Toast;
  /** Removes the given toast, or whichever is shown. */
  dismiss(toast?: Toast): void;
  stop(): void;
}

export function createToasts(): Toasts {
  const current = signal<Toast | null>(null);
  let timer: ReturnType<typeof setTimeout> | null = null;
  let next = 1;
  const clearTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const toasts: Toasts = {
    current,
    show(text) {
      clearTimer();
      const toast = { id: next++, text };
      current.value = toast;
      timer = setTimeout(() => toasts.dismiss(toast), TOAST_MS);
      return toast;
    },
    dismiss(toast) {
      if (toast && current.value?.id !== toast.id) return;
      clearTimer();
      current.value = null;
    },
    stop: clearTimer,
  };
  return toasts;
}
