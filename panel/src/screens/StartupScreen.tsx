// The start-up screen shown while the account state loads: after a short pause,
// the logo and one line of a rotating list.
import { useEffect, useState } from "preact/hooks";
import { prefersReducedMotion } from "./common/motion";
import { Logo } from "./Logo";
import { useShell } from "./shell";

export const STARTUP_DELAY_MS = 150;
export const STARTUP_LINE_MS = 2_200;
export const STARTUP_LINES = [
  "Fetching your notes…",
  "Paws for a moment…",
  "Herding the cats…",
  "Warming up the stethoscope…",
  "Untangling the leash…",
  "Counting the kittens twice…",
  "Checking who\u2019s a good boy…",
  "Rounding up the hamsters…",
  "Asking the owl nicely…",
  "Waking the night owl…",
];

/** The start-up screen's content; `still` shows it at once and without rotation (the fading copy). */
export function StartupScreen({ still = false }: { still?: boolean }) {
  const { startupLine } = useShell();
  const [shown, setShown] = useState(still);
  const [index, setIndex] = useState(startupLine.index);

  useEffect(() => {
    if (still) return;
    const timer = setTimeout(() => setShown(true), STARTUP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [still]);

  useEffect(() => {
    if (still || !shown || prefersReducedMotion()) return;
    const timer = setInterval(() => {
      startupLine.index = (startupLine.index + 1) % STARTUP_LINES.length;
      setIndex(startupLine.index);
    }, STARTUP_LINE_MS);
    return () => clearInterval(timer);
  }, [still, shown]);

  return (
    <div class="startup" aria-busy="true">
      {shown && (
        <>
          <Logo className="startup-logo" />
          <p class="startup-line" key={index}>
            {STARTUP_LINES[index % STARTUP_LINES.length]}
          </p>
        </>
      )}
    </div>
  );
}
