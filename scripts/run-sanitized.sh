#!/usr/bin/env bash
# Runs the sanitizer build in BUILD_DIR (make sanitize): the native tests except those that
# drive windows of the desktop session, then the scripted quorvel-bridge sessions on the
# in-memory desktop. AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer stop
# the process at their first report, so any finding fails the run.
set -euo pipefail

usage() { echo "usage: $0 BUILD_DIR [JOBS]" >&2; exit 2; }
[[ $# -ge 1 && $# -le 2 ]] || usage
build_dir=$(cd "$1" 2>/dev/null && pwd) || { echo "run-sanitized: no build folder $1" >&2; exit 2; }
jobs=${2:-2}
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# The tests that drive windows and the X clipboard (quorvel-practice, other clients) stay
# with the ordinary build.
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" \
  -E '^Linux(Insert|Shortcut)Test\.|^Desktops/ClipboardContractTest\..*/linux( |$)'

for session in "scripts/demo/commands-session.jsonl" \
               "scripts/demo/insert-session.jsonl scripts/demo/practice-desktop.json"; do
  log=$(mktemp)
  # shellcheck disable=SC2086 # the session and its optional scene
  if ! bash scripts/demo.sh "$build_dir" $session >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    echo "run-sanitized: the quorvel-bridge session $session failed under the sanitizers" >&2
    exit 1
  fi
  rm -f "$log"
  echo "run-sanitized: quorvel-bridge session ${session%% *} clean"
done
