// A 2 px indeterminate bar across the top of the window while tracked requests run.
import { useShell } from "./shell";

export function ProgressBar() {
  const { progress } = useShell();
  return progress.busy.value ? <ProgressBarView /> : null;
}

/** The bar itself; the page's first frame shows it while the page starts. */
export function ProgressBarView() {
  return (
    <div class="progress-bar" role="progressbar" aria-label="Refreshing" aria-busy="true">
      <div class="progress-slider" />
    </div>
  );
}
