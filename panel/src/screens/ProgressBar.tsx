// A 2 px indeterminate bar across the top of the window while tracked requests run.
import { useShell } from "./shell";

export function ProgressBar() {
  const { progress } = useShell();
  if (!progress.busy.value) return null;
  return (
    <div class="progress-bar" role="progressbar" aria-label="Refreshing" aria-busy="true">
      <div class="progress-slider" />
    </div>
  );
}
