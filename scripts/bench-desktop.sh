#!/usr/bin/env bash
# The Linux desktop benchmark: our insert against typing with xdotool, in a headless desktop
# session. xdotool is the yardstick only, so it is installed here and not with the program's
# dependencies.
set -euo pipefail
build_dir=${1:-build-bench}
if ! command -v xdotool >/dev/null; then
  echo "Installing xdotool for the typing comparison"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xdotool >/dev/null
fi
exec bash "$(dirname "$0")/with-desktop-session.sh" "$build_dir/bin/quorvel_desktop_bench"
