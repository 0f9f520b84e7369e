#!/usr/bin/env bash
# Checks the .deb made by `cpack --preset deb`: its contents, then a real install, a run of the
# installed program and its man page, and a clean removal. Run as root on a machine you may change.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls build/default/packages/capwav_*.deb)
echo "checking $deb"
contents=$(dpkg-deb --contents "$deb")
grep -q '\./usr/bin/capwav$' <<<"$contents" || { echo "no /usr/bin/capwav in the package"; exit 1; }
grep -q '\./usr/share/man/man1/capwav\.1' <<<"$contents" || { echo "no man page in the package"; exit 1; }
version=$(dpkg-deb --field "$deb" Version)
[ "$version" = "$(sed -n 's/^project(capwav VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] || { echo "version $version differs from CMake's"; exit 1; }

dpkg -i "$deb"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '1 137.5 pass-a 2\n' > "$scratch/schedule.txt"
cp examples/pass-a-0830.dat "$scratch/"
(cd "$scratch" && capwav pass-a-0830.dat < /dev/null) | grep -q -- '-> pass-a-0830.dat.wav' || { echo "installed capwav did not convert"; exit 1; }
cmp <(tail -c +219 "$scratch/pass-a-0830.dat.wav") examples/pass-a-0830.dat
man -w capwav >/dev/null || { echo "man does not find capwav(1)"; exit 1; }
man -P cat capwav 2>/dev/null | grep -q "capwav $version" || { echo "man page lacks the version"; exit 1; }
dpkg -r capwav
if command -v capwav >/dev/null || [ -e /usr/share/man/man1/capwav.1 ]; then
  echo "files left behind after dpkg -r"
  exit 1
fi
echo "package $version: contents, install, run, man page and removal all fine"
