#!/usr/bin/env bash
# Checks the Windows zip made by `cpack --preset windows-zip`: the three programs, the README, the
# example schedule, the licence and the notices of the libraries compiled in (Eigen's MPL-2.0
# among them), the text files with CR LF line ends.
set -euo pipefail
cd "$(dirname "$0")/.."
zip=$(ls build/windows/packages/capwav-*-win32.zip)
echo "checking $zip"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$OLDPWD/$zip")
for file in capwav.exe capwav-info.exe capwav-edit.exe README.md schedule.txt LICENSE.txt COPYRIGHT.txt; do
  [ -f "$scratch/$file" ] || { echo "$file missing from the Windows zip"; exit 1; }
done
for file in README.md schedule.txt LICENSE.txt COPYRIGHT.txt; do
  # Every line ends in CR LF: no LF without a CR before it.
  if LC_ALL=C awk '!/\r$/ { bad = 1 } END { exit !bad }' "$scratch/$file"; then
    echo "$file in the zip has line ends other than CR LF"
    exit 1
  fi
done
grep -q "MPL-2.0" "$scratch/COPYRIGHT.txt" || { echo "COPYRIGHT.txt lacks Eigen's licence"; exit 1; }
echo "zip: capwav.exe, capwav-info.exe, capwav-edit.exe, README.md, schedule.txt, LICENSE.txt and COPYRIGHT.txt, text with CR LF"
