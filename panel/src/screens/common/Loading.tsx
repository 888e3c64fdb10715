// Loading visuals every screen shares: skeleton rows and cards, and the retry box.
import { useEffect, useState } from "preact/hooks";

/** True once `ms` have passed since the component mounted. */
export function useDelayed(ms: number): boolean {
  const [passed, setPassed] = useState(ms <= 0);
  useEffect(() => {
    if (ms <= 0) return;
    const timer = setTimeout(() => setPassed(true), ms);
    return () => clearTimeout(timer);
  }, [ms]);
  return passed;
}

export function SkeletonRows({ count = 4 }: { count?: number }) {
  return (
    <div class="skeleton-list" role="status" aria-label="Loading" aria-busy="true">
      {Array.from({ length: count }, (_, i) => (
        <div class="skeleton-row" key={i}>
          <span class="skeleton-bar skeleton-bar-name" />
          <span class="skeleton-bar skeleton-bar-line" />
        </div>
      ))}
    </div>
  );
}

export function SkeletonCards({ count = 3 }: { count?: number }) {
  return (
    <div class="skeleton-cards" role="status" aria-label="Loading note" aria-busy="true">
      {Array.from({ length: count }, (_, i) => (
        <div class="skeleton-card" key={i}>
          <span class="skeleton-bar skeleton-bar-name" />
          <span class="skeleton-bar skeleton-bar-line" />
          <span class="skeleton-bar skeleton-bar-line short" />
        </div>
      ))}
    </div>
  );
}

export function RetryBox({ text, onRetry }: { text: string; onRetry: () => void }) {
  return (
    <div class="retry-box" role="alert">
      <span>{text}</span>
      <button type="button" class="retry-button" onClick={onRetry}>
        Try again
      </button>
    </div>
  );
}
