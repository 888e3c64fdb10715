#!/usr/bin/env bash
# Runs every libFuzzer target built in BUILD_DIR/bin (*_fuzz) for SECONDS each.
# Each target keeps a growing corpus in fuzz/corpus/<name>/ (not committed) and starts from
# the committed sample inputs in fuzz/inputs/<name>/ when there are any. A crash, a
# broken invariant, a leak, a time-out or running out of memory fails the run; the input
# that caused it is kept in fuzz/artifacts/<name>/.
set -euo pipefail

usage() { echo "usage: $0 BUILD_DIR SECONDS" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
build_dir=$(cd "$1" 2>/dev/null && pwd) || { echo "run-fuzzers: no build folder $1" >&2; exit 2; }
seconds=$2
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "run-fuzzers: SECONDS must be a positive whole number" >&2; exit 2; }

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

shopt -s nullglob
targets=("$build_dir"/bin/*_fuzz)
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "run-fuzzers: no *_fuzz programs in $build_dir/bin (configure with -DQUORVEL_FUZZ=ON)" >&2
  exit 1
fi

failed=()
for target in "${targets[@]}"; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus="fuzz/corpus/$name"
  artifacts="fuzz/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  inputs=()
  [[ -d "fuzz/inputs/$name" ]] && inputs=("fuzz/inputs/$name")
  log="$artifacts/last-run.log"

  echo "== $name: ${seconds}s, corpus $corpus ($(find "$corpus" -type f | wc -l) inputs)"
  status=0
  "$target" -max_total_time="$seconds" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$corpus" "${inputs[@]}" >"$log" 2>&1 || status=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [[ $status -eq 0 ]]; then
    echo "   ok: ${runs:-?} runs, corpus now $(find "$corpus" -type f | wc -l) inputs"
  else
    echo "   FAILED (exit $status) after ${runs:-?} runs; last lines of $log:"
    tail -n 30 "$log" | sed 's/^/   | /'
    for finding in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
      echo "   input kept: $finding"
    done
    failed+=("$name")
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "run-fuzzers: findings in ${failed[*]}" >&2
  exit 1
fi
echo "run-fuzzers: no findings"
