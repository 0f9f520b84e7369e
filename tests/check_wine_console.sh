#!/usr/bin/env bash
# Under Wine, with a real console (script gives it a terminal): capwav.exe leaves the console's
# output code page as it found it and shows a non-ASCII name as itself.
# Usage: tests/check_wine_console.sh [BUILD_DIR]     (default build/windows)
set -euo pipefail
build=$(realpath "${1:-build/windows}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
printf '1 137.5 Z\xc3\xbcrich 2\r\n' > schedule.txt
head -c 64 /dev/zero > "Z$(printf '\xc3\xbc')rich-1.dat"
cp "$build/capwav.exe" "$build/tests/console_probe.exe" .
WINEDEBUG=-all timeout 120 script -qc "wine cmd /c \"console_probe.exe & capwav.exe Z$(printf '\xc3\xbc')rich-1.dat & console_probe.exe\"" /dev/null \
  < /dev/null | tr -d '\r' > console.txt
pages=$(grep -o 'outputcodepage=[0-9]*' console.txt | sort -u | wc -l)
[ "$(grep -c 'outputcodepage=' console.txt)" -eq 2 ] && [ "$pages" -eq 1 ] ||
  { echo "the console's code page changed:"; cat -v console.txt; exit 1; }
grep -q "Z$(printf '\xc3\xbc')rich: 137.5 MHz @ 2 Msps" console.txt ||
  { echo "the console did not show the name as itself:"; cat -v console.txt; exit 1; }
[ -f "Z$(printf '\xc3\xbc')rich-1.dat.wav" ] || { echo "no output was written"; exit 1; }
echo "Wine console: code page kept ($(grep -o 'outputcodepage=[0-9]*' console.txt | head -1)), name shown as itself"
