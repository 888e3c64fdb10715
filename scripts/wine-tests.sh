#!/usr/bin/env bash
# Runs Windows executables of the cross build under Wine, apart from the user's own Wine:
# a prefix of its own (kept in the build folder, made on the first run), its own
# wineserver and its own Xvfb display, every Wine process under a time-out, the server
# ended afterwards.
#   scripts/wine-tests.sh BUILD_DIR PROGRAM.exe [ARGUMENTS...]
# QUORVEL_WINEDEBUG, when set, is WINEDEBUG for the run (Wine's own traces; silent otherwise).
set -euo pipefail
build=$(cd "$1" && pwd); shift
program=$1; shift

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=${QUORVEL_WINEDEBUG:--all} WINEARCH=win64
# No Mono or Gecko installer prompts on a fresh prefix; no menu entries on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

tmp=$(mktemp -d)
xvfb=
cleanup() {
  timeout 30 "$wineserver" -k >/dev/null 2>&1 || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

exec 5>"$tmp/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
exec 5>&-
for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
[[ -s "$tmp/display" ]] || { echo "wine-tests: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$tmp/display")"

# One server for the whole run, so each program does not start and stop its own.
mkdir -p "$WINEPREFIX"
timeout 30 "$wineserver" -p </dev/null >/dev/null 2>&1
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "wine-tests: making the Wine prefix $WINEPREFIX"
  timeout 300 "$wine" wineboot --init </dev/null >/dev/null 2>&1
fi
timeout "${WINE_TEST_TIMEOUT:-900}" "$wine" "$program" "$@" </dev/null
