// The start-up screen shown while the account state loads: after a short pause,
// the logo and one line of a rotating list. At page start it is the first frame,
// drawn at once, before the native side has answered anything.
import { useEffect, useState } from "preact/hooks";
import { prefersReducedMotion } from "./common/motion";
import { Logo } from "./Logo";
import { ProgressBarView } from "./ProgressBar";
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

// When the page's first frame showed the start-up screen (performance.now()); the
// loading screen that takes its place carries on from there.
let firstFrameShownAt: number | null = null;

/**
 * The page's first frame: the frame as it looks while the account loads (the
 * progress bar running), with the start-up screen shown at once.
 */
export function StartupFrame() {
  firstFrameShownAt ??= performance.now();
  return (
    <div class="frame">
      <ProgressBarView />
      <div class="frame-main">
        <div class="screen">
          <main class="screen-body account-body">
            <div class="startup" aria-busy="true">
              <StartupContent index={0} />
            </div>
          </main>
        </div>
      </div>
    </div>
  );
}

/** The start-up screen's content; `still` shows it at once and without rotation (the fading copy). */
export function StartupScreen({ still = false }: { still?: boolean }) {
  const { startupLine } = useShell();
  // Taking over from the first frame: shown at once, its motion going on where it was.
  const [carriedOn] = useState(() => {
    const at = firstFrameShownAt;
    firstFrameShownAt = null;
    return still || at === null ? null : Math.min(performance.now() - at, STARTUP_LINE_MS);
  });
  const [shown, setShown] = useState(still || carriedOn !== null);
  const [index, setIndex] = useState(carriedOn === null ? startupLine.index : 0);

  useEffect(() => {
    if (shown) return;
    const timer = setTimeout(() => setShown(true), STARTUP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [shown]);

  useEffect(() => {
    if (still || !shown || prefersReducedMotion()) return;
    let timer: ReturnType<typeof setTimeout>;
    const advanceAfter = (wait: number) => {
      timer = setTimeout(() => {
        startupLine.index = (startupLine.index + 1) % STARTUP_LINES.length;
        setIndex(startupLine.index);
        advanceAfter(STARTUP_LINE_MS);
      }, wait);
    };
    advanceAfter(STARTUP_LINE_MS - (carriedOn ?? 0));
    return () => clearTimeout(timer);
  }, [still, shown]);

  return (
    <div class="startup" aria-busy="true">
      {shown && (
        <StartupContent index={index} logoElapsedMs={carriedOn} lineElapsedMs={index === 0 ? carriedOn : null} />
      )}
    </div>
  );
}

interface ContentProps {
  index: number;
  /** How far the first frame already took the logo's and the line's motion. */
  logoElapsedMs?: number | null;
  lineElapsedMs?: number | null;
}

/** The logo and one line. */
function StartupContent({ index, logoElapsedMs = null, lineElapsedMs = null }: ContentProps) {
  const from = (elapsed: number | null) => (elapsed === null ? undefined : { animationDelay: `${-Math.round(elapsed)}ms` });
  return (
    <>
      <Logo className="startup-logo" style={from(logoElapsedMs)} />
      <p class="startup-line" key={index} style={from(lineElapsedMs)}>
        {STARTUP_LINES[index % STARTUP_LINES.length]}
      </p>
    </>
  );
}
