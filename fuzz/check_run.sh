#!/usr/bin/env bash
# Shows that fuzz/run.sh fails when a target fails: with stand-in targets, one of which exits 1
# the way libFuzzer does on a finding, the runner must exit non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
for target in schedule number wav sigmf tar names; do
  printf '#!/bin/sh\necho "Done 1 runs in 0 second(s)"\n' > "$bin/fuzz_$target"
done
printf '#!/bin/sh\necho "==1== ERROR: libFuzzer: deadly signal"\nexit 1\n' > "$bin/fuzz_number"
chmod +x "$bin"/fuzz_*
if FUZZ_BIN="$bin" fuzz/run.sh 1 >/dev/null; then
  echo "fuzz/run.sh passed although a target failed"
  exit 1
fi
printf '#!/bin/sh\necho "Done 1 runs in 0 second(s)"\n' > "$bin/fuzz_number"
FUZZ_BIN="$bin" fuzz/run.sh 1 >/dev/null || { echo "fuzz/run.sh failed with every target passing"; exit 1; }
echo "fuzz/run.sh fails with a failing target and passes otherwise"
