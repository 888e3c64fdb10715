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
dbus-run-session -- sh -c '
  if command -v gnome-keyring-daemon >/dev/null; then
    printf %s session-keyring | XDG_DATA_HOME="$QUORVEL_SESSION_KEYRING" \
      gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1
  fi
  # The accessibility bus and its registry run before any program starts, as in a logged-in
  # session; started on demand, the first tests would race their activation.
  for _ in $(seq 50); do
    address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
      --method org.a11y.Bus.GetAddress 2>/dev/null | sed -n "s/^(.\(.*\).,)$/\1/p")
    [ -n "$address" ] && gdbus call --address "$address" --dest org.a11y.atspi.Registry \
      --object-path /org/a11y/atspi/registry --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
    sleep 0.1
  done
  openbox --sm-disable >/dev/null 2>&1 & exec "$@"' sh "$@"
