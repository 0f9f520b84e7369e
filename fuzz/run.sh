#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 25) from a copy of its seed corpus, so the tree stays
# clean. Build first: cmake --workflow --preset fuzz. A crash leaves its input as crash-* here;
# add it to fuzz/corpus/TARGET and a unit test once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-25}
for target in schedule number; do
  corpus=$(mktemp -d)
  cp fuzz/corpus/$target/* "$corpus"/ 2>/dev/null || true
  build/fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    "$corpus" 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done" || true
  status=${PIPESTATUS[0]}
  rm -rf "$corpus"
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$target failed (exit $status)"
    exit 1
  fi
done
