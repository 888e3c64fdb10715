#!/usr/bin/env bash
# make demo's main part: the real quorvel program of the demo build.
#   scripts/demo-program.sh BUILD_DIR OUT_DIR
# In a desktop session the panel opens there (quit it from its tray menu, or close it).
# Without a display the program runs in a headless session of its own: the panel is
# photographed into OUT_DIR/panel.png and the program is asked to quit, which must end
# it cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-demo}
out_dir=${2:-build/demo}
program="$build_dir/bin/quorvel"
screenshot="$build_dir/bin/quorvel-screenshot"
[[ -x "$program" && -x "$screenshot" ]] || { echo "demo: $program is missing; run make demo" >&2; exit 1; }

if [[ -z "${QUORVEL_DEMO_SESSION:-}" ]]; then
  if [[ -n "${DISPLAY:-}" ]]; then
    echo "quorvel demo: the panel opens on your desktop; quit it from the tray menu or close it."
    exec "$program"
  fi
  QUORVEL_DEMO_SESSION=1 exec bash scripts/with-desktop-session.sh bash scripts/demo-program.sh "$build_dir" "$out_dir"
fi

# Inside the headless session: a home of its own, so the demo never touches real settings.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export APPDATA="$home/roaming" LOCALAPPDATA="$home/local" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
mkdir -p "$out_dir"
"$program" 2>"$home/stderr" &
pid=$!
if ! "$screenshot" "$home/first.png" --title quorvel --wait 30 >/dev/null; then
  echo "demo: the panel did not appear" >&2
  cat "$home/stderr" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
# The window is there; give the page its moment to draw before the picture that counts.
sleep 3
"$screenshot" "$out_dir/panel.png" --title quorvel
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if ((status != 0)); then
  echo "demo: quorvel ended with $status instead of quitting cleanly" >&2
  cat "$home/stderr" >&2
  exit 1
fi
echo "quorvel demo: the real program ran headless; its panel is in $out_dir/panel.png"
