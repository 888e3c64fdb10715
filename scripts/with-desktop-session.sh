#!/usr/bin/env bash
# Runs a command inside its own headless X server, window manager and session bus, so
# desktop tests never touch a developer's display.
set -euo pipefail
tmp=$(mktemp -d)
cleanup() { kill "$xvfb" 2>/dev/null || true; rm -rf "$tmp"; }
exec 5>"$tmp/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap cleanup EXIT
for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
[[ -s "$tmp/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
export XDG_RUNTIME_DIR="$tmp/runtime" XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# A Secret Service of the session's own: an unlocked keyring kept in the session's folder
# (never the user's), started before anything can activate a locked one. Its password only
# guards this throw-away keyring.
export QUORVEL_SESSION_KEYRING="$tmp/keyring"
mkdir -p "$QUORVEL_SESSION_KEYRING"
# The session's accessibility bus is started before anything else and named to everything
# started inside: a test that runs a program under a session bus of its own would otherwise
# start a second bus launcher, which takes over this display's bus socket and removes it on
# its way out, leaving every later program without an accessibility bus.
dbus-run-session -- sh -c '
  if command -v gnome-keyring-daemon >/dev/null; then
    printf %s session-keyring | XDG_DATA_HOME="$QUORVEL_SESSION_KEYRING" \
      gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1
  fi
  AT_SPI_BUS_ADDRESS=$(dbus-send --session --dest=org.a11y.Bus --print-reply=literal /org/a11y/bus \
    org.a11y.Bus.GetAddress | tr -d " ") || { echo "the accessibility bus did not start" >&2; exit 1; }
  export AT_SPI_BUS_ADDRESS
  openbox --sm-disable >/dev/null 2>&1 & exec "$@"' sh "$@"
