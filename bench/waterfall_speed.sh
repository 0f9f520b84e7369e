#!/usr/bin/env bash
# Times capwav-info --waterfall against sox's spectrogram on a 1 GiB capture, and capwav-info alone
# on 4 GiB and 16 GiB captures, each with the page cache dropped first (a cold cache, as a
# recording just copied from elsewhere is; needs root for /proc/sys/vm/drop_caches), and prints the
# medians with capwav-info's peak memory.
#
#   bench/waterfall_speed.sh [build/default]   RUNS=3 BIG_GIB=16
#
# The captures are real data on the disk (1 GiB of noise, repeated), not sparse files, which
# would read without touching the disk. Needs sox and GNU time (Debian's "time").
set -euo pipefail
source "$(dirname "$(realpath "$0")")/lib.sh"

build=$(realpath "${1:-build/default}")
runs=${RUNS:-3}
big_gib=${BIG_GIB:-16}
dir=$(mktemp -d "${TMPDIR:-/tmp}/capwav-waterfall.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

cold() {
  sync
  echo 3 > /proc/sys/vm/drop_caches
}
wall_and_peak() {  # wall_and_peak COMMAND...: prints wall seconds and peak KiB
  timed time.txt "$@" 2> /dev/null
  awk '{ print $1, $4 }' time.txt
}

printf '1 137.5 w 2\n' > schedule.txt
head -c 1G /dev/urandom > w-1.dat
"$build/capwav" w-1.dat > /dev/null < /dev/null
for i in $(seq 4); do cat w-1.dat; done > w-4.dat
for i in $(seq "$big_gib"); do cat w-1.dat; done > w-big.dat
"$build/capwav" w-4.dat w-big.dat > /dev/null < /dev/null

: > info-1; : > sox-1; : > info-4; : > info-big; : > peak
for i in $(seq "$runs"); do
  cold; wall_and_peak "$build/capwav-info" --waterfall w-1.dat.wav | tee -a peak | cut -d' ' -f1 >> info-1
  cold; wall_and_peak sox w-1.dat.wav -n spectrogram -o sox.png | cut -d' ' -f1 >> sox-1
  cold; wall_and_peak "$build/capwav-info" --waterfall w-4.dat.wav | tee -a peak | cut -d' ' -f1 >> info-4
  cold; wall_and_peak "$build/capwav-info" --waterfall w-big.dat.wav | tee -a peak | cut -d' ' -f1 >> info-big
done
i1=$(median < info-1); s1=$(median < sox-1); i4=$(median < info-4); ib=$(median < info-big)
echo "$runs runs, cold cache, $(nproc) cores, $(date -u +%F)"
echo "1 GiB: capwav-info --waterfall $i1 s, sox spectrogram $s1 s, ratio $(awk -v a="$i1" -v b="$s1" 'BEGIN { printf "%.3f", a / b }')"
echo "4 GiB: capwav-info --waterfall $i4 s"
echo "$big_gib GiB: capwav-info --waterfall $ib s, $(awk -v a="$ib" -v b="$i1" 'BEGIN { printf "%.2f", a / b }') times its time on 1 GiB"
echo "capwav-info peak memory: $(sort -k2 -n peak | tail -1 | awk '{ printf "%.1f MiB", $2 / 1024 }')"
