#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 25) from a copy of its seed corpus, so the tree stays
# clean, and fails as soon as one target fails. Build first: cmake --workflow --preset fuzz. A
# crash leaves its input as crash-* here; add it to fuzz/corpus/TARGET and a unit test once fixed.
#   FUZZ_BIN=DIR   where the targets are (default build/fuzz/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-25}
bin=${FUZZ_BIN:-build/fuzz/fuzz}
for target in schedule number wav sigmf tar names; do
  corpus=$(mktemp -d)
  log=$(mktemp)
  cp fuzz/corpus/$target/* "$corpus"/ 2>/dev/null || true
  status=0
  "$bin/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    "$corpus" >"$log" 2>&1 || status=$?
  grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done" "$log" || true
  rm -rf "$corpus" "$log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$target failed (exit $status)"
    exit 1
  fi
  echo "fuzz_$target: no failure in $seconds s"
done
