#!/usr/bin/env bash
# Checks the .deb made by `cpack --preset deb`: lintian finds no error or warning, its contents,
# then a real install, a run of the three installed programs and their man pages, and a clean
# removal. Run as root on a machine you may change.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls build/default/packages/capwav_*.deb)
echo "checking $deb"
lintian --fail-on error,warning --info "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || { echo "lintian reports errors or warnings"; exit 1; }
contents=$(dpkg-deb --contents "$deb")
for file in usr/bin/capwav usr/bin/capwav-info usr/bin/capwav-edit usr/share/man/man1/capwav.1.gz \
            usr/share/man/man1/capwav-info.1.gz usr/share/man/man1/capwav-edit.1.gz \
            usr/share/doc/capwav/copyright usr/share/doc/capwav/changelog.gz; do
  grep -q "\./$file\$" <<<"$contents" || { echo "no /$file in the package"; exit 1; }
done
version=$(dpkg-deb --field "$deb" Version)
[ "$version" = "$(sed -n 's/^project(capwav VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] || { echo "version $version differs from CMake's"; exit 1; }

dpkg -i "$deb"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '1 137.5 pass-a 2\n' > "$scratch/schedule.txt"
cp examples/pass-a-0830.dat "$scratch/"
# Whole outputs first, then the checks: `grep -q` in a pipe would leave early and end the program
# by a broken pipe part-way through its last line.
converted=$(cd "$scratch" && capwav pass-a-0830.dat < /dev/null) || { echo "installed capwav failed"; exit 1; }
grep -q -- '-> pass-a-0830.dat.wav' <<<"$converted" || { echo "installed capwav did not convert"; exit 1; }
cmp <(tail -c +219 "$scratch/pass-a-0830.dat.wav") examples/pass-a-0830.dat
described=$(cd "$scratch" && capwav-info pass-a-0830.dat.wav) || { echo "installed capwav-info failed"; exit 1; }
grep -qx '  centre frequency: 137500000 Hz (137.5 MHz)' <<<"$described" || { echo "installed capwav-info did not read the output"; exit 1; }
(cd "$scratch" && capwav-info --waterfall pass-a-0830.dat.wav > /dev/null) && [ -s "$scratch/pass-a-0830.dat.png" ] || { echo "installed capwav-info drew no waterfall"; exit 1; }
edited=$(cd "$scratch" && capwav-edit cut pass-a-0830.dat.wav 0 end -o whole.wav) || { echo "installed capwav-edit failed"; exit 1; }
grep -q '^whole.wav: .*, 4096 frames, RIFF$' <<<"$edited" || { echo "installed capwav-edit did not cut"; exit 1; }
cmp "$scratch/whole.wav" "$scratch/pass-a-0830.dat.wav" || { echo "the whole cut differs from its recording"; exit 1; }
for page in capwav capwav-info capwav-edit; do
  man -w "$page" >/dev/null || { echo "man does not find $page(1)"; exit 1; }
  man -P cat "$page" 2>/dev/null | grep -q "capwav $version" || { echo "the $page man page lacks the version"; exit 1; }
done
dpkg -r capwav
if command -v capwav >/dev/null || command -v capwav-info >/dev/null || command -v capwav-edit >/dev/null || [ -e /usr/share/man/man1/capwav.1.gz ] || [ -e /usr/share/doc/capwav ]; then
  echo "files left behind after dpkg -r"
  exit 1
fi
echo "package $version: lintian clean; contents, install, the three programs, man pages and removal all fine"
