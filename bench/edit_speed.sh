#!/usr/bin/env bash
# Measures capwav-edit against durable plain copies of the same bytes over paired runs, page
# cache warm, and prints the median ratios of wall and CPU time and capwav-edit's peak memory.
# capwav-edit's outputs are on the disk when it ends, so each baseline syncs what it wrote.
#   cut    1 GiB from the middle of a 4 GiB recording   (dd bs=1M iflag=skip_bytes,count_bytes; sync FILE)
#   join   four recordings of 256 MiB into one            (cat; sync FILE)
#   split  1 GiB into four parts                          (split -b; sync of the parts)
#
#   bench/edit_speed.sh [path/to/capwav-edit]   RUNS=7
#
# Needs GNU time (/usr/bin/time, Debian package "time"). The machines we share are noisy: read the
# ratios, not the seconds, and run it more than once.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/lib.sh"

edit=$(realpath "${1:-build/default/capwav-edit}")
runs=${RUNS:-7}
dir=$(mktemp -d "${TMPDIR:-/tmp}/capwav-edit-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

MIB=$((1024 * 1024))
# A recorder's 44-byte header: PCM, 2 channels, 2 Msps, 16 bits, declaring `bytes` of data.
header() {
  python3 -c "import struct,sys; n=int(sys.argv[1]); sys.stdout.buffer.write(b'RIFF'+struct.pack('<I',(n+36)&0xFFFFFFFF)+b'WAVEfmt '+struct.pack('<IHHIIHH',16,1,2,2000000,8000000,4,16)+b'data'+struct.pack('<I',n&0xFFFFFFFF))" "$1"
}
{ header $((4096 * MIB)); head -c $((4096 * MIB)) /dev/urandom; } > big.wav
{ header $((1024 * MIB)); head -c $((1024 * MIB)) /dev/urandom; } > one.wav
for i in 1 2 3 4; do
  { header $((256 * MIB)); head -c $((256 * MIB)) /dev/urandom; } > "q$i.wav"
done
cat big.wav one.wav q*.wav > /dev/null  # warm the page cache



# 1 GiB from 1.5 GiB in: at 2 Msps, 4 bytes a frame, seconds 201.326592 to 335.544320.
run_case cut 'rm -f big.cut.wav dd.out; sync' \
  "sh -c \"dd if=big.wav of=dd.out bs=1M iflag=skip_bytes,count_bytes skip=$((44 + 1536 * MIB)) count=$((1024 * MIB)) status=none && sync dd.out\"" \
  '"$edit" cut big.wav 201.326592 +134.217728'
cmp -s <(tail -c +45 big.cut.wav) dd.out || { echo "the cut differs from dd's bytes" >&2; exit 1; }
run_case join 'rm -f joined.wav cat.out; sync' 'sh -c "cat q1.wav q2.wav q3.wav q4.wav > cat.out && sync cat.out"' \
  '"$edit" join -o joined.wav q1.wav q2.wav q3.wav q4.wav'
[ "$(stat -c %s joined.wav)" -eq $((44 + 1024 * MIB)) ] || { echo "the join is not whole" >&2; exit 1; }
run_case split 'rm -f one.part*.wav piece.*; sync' \
  "sh -c \"split -b $((256 * MIB)) one.wav piece. && sync piece.*\"" \
  "\"\$edit\" split one.wav --size $((44 + 256 * MIB))"
[ "$(ls one.part*.wav | wc -l)" -eq 4 ] || { echo "the split did not make four parts" >&2; exit 1; }

echo "${runs} paired runs, $(nproc) cores, $(date -u +%F)"
for name in cut join split; do
  summarize "$name" capwav-edit 6
done
