#!/usr/bin/env bash
# Measures capwav-edit export of a 1 GiB recording against durable plain copies over paired runs,
# page cache warm, and prints the median ratios of wall and CPU time and capwav-edit's peak memory.
# An export is on the disk when it ends, so each baseline syncs what it wrote.
#   cs16     a raw cs16 capture               (cp of the recording; sync FILE)
#   cf32     a raw cf32 capture, 2 GiB        (cp of a 2 GiB file; sync)
#   cu8      a raw cu8 capture, 512 MiB       (cp of the recording; sync)
#   sigmf    a SigMF ci16_le pair             (the longer of cp && sync and sha512sum)
#   archive  a SigMF ci16_le archive          (the same)
#
#   bench/export_speed.sh [path/to/capwav-edit]   RUNS=5
#
# Needs GNU time (Debian package "time"). The machines we share are noisy: read the ratios, and
# run it more than once.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/lib.sh"

edit=$(realpath "${1:-build/default/capwav-edit}")
runs=${RUNS:-5}
dir=$(mktemp -d "${TMPDIR:-/tmp}/capwav-export-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
MIB=$((1024 * 1024))

head -c $((1024 * MIB)) /dev/urandom > band.raw
"$edit" import band.raw --type cs16 --freq 137.5M --rate 2.4M --start 2026-12-24T08:00:00Z \
  -o band.wav > /dev/null
rm band.raw
head -c $((2048 * MIB)) /dev/urandom > two.raw
cat band.wav two.raw > /dev/null  # warm the page cache

longer='sh -c "cp band.wav cp.out && sync cp.out & sha512sum band.wav > /dev/null; wait"'
run_case cs16 'rm -f band_*.cs16 cp.out; sync' 'sh -c "cp band.wav cp.out && sync cp.out"' \
  '"$edit" export band.wav'
run_case cf32 'rm -f band_*.cf32 cp.out; sync' 'sh -c "cp two.raw cp.out && sync cp.out"' \
  '"$edit" export band.wav --type cf32'
run_case cu8 'rm -f band_*.cu8 cp.out; sync' 'sh -c "cp band.wav cp.out && sync cp.out"' \
  '"$edit" export band.wav --type cu8'
run_case sigmf 'rm -f band.sigmf-* cp.out; sync' "$longer" '"$edit" export band.wav --sigmf'
run_case archive 'rm -f band.sigmf cp.out; sync' "$longer" '"$edit" export band.wav --archive'

echo "${runs} paired runs, $(nproc) cores, $(date -u +%F)"
for name in cs16 cf32 cu8 sigmf archive; do
  summarize "$name" capwav-edit 8
done
