#!/usr/bin/env bash
# Measures capwav-edit import against durable plain copies over paired runs, page cache warm, and
# prints the median ratios of wall and CPU time and capwav-edit's peak memory. An import's output
# is on the disk when it ends, so each baseline syncs what it wrote.
#   sigmf16  a 1 GiB ci16_le SigMF recording        (cp of the 1 GiB data file; sync FILE)
#   wav16    a 1 GiB 16-bit WAV                      (cp of the WAV; sync FILE)
#   cf32     a 2 GiB cf32_le SigMF recording        (cp of a 1 GiB file, the output's size; sync)
#
#   bench/import_speed.sh [path/to/capwav-edit]   RUNS=7
#
# Needs GNU time (/usr/bin/time, Debian package "time") and sox. The machines we share are noisy: read the
# ratios, not the seconds, and run it more than once.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/lib.sh"

edit=$(realpath "${1:-build/default/capwav-edit}")
runs=${RUNS:-7}
dir=$(mktemp -d "${TMPDIR:-/tmp}/capwav-import-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

MIB=$((1024 * 1024))
meta() {  # meta DATATYPE: one capture at 2 Msps
  printf '{"global": {"core:datatype": "%s", "core:sample_rate": 2000000, "core:version": "1.2.0"}, "captures": [{"core:sample_start": 0, "core:frequency": 137500000, "core:datetime": "2026-12-24T08:00:00Z"}], "annotations": []}\n' "$1"
}
meta ci16_le > s16.sigmf-meta
head -c $((1024 * MIB)) /dev/urandom > s16.sigmf-data
# Floats of a real recording: noise well inside full scale, none clipped. 2^29 floats.
sox -n -r 2000000 -c 2 -t raw -e floating-point -b 32 -L f32.sigmf-data synth 134.3 whitenoise vol 0.3
truncate -s $((2048 * MIB)) f32.sigmf-data
meta cf32_le > f32.sigmf-meta
python3 -c "import struct,sys; n=int(sys.argv[1]); sys.stdout.buffer.write(b'RIFF'+struct.pack('<I',n+36)+b'WAVEfmt '+struct.pack('<IHHIIHH',16,1,2,2000000,8000000,4,16)+b'data'+struct.pack('<I',n))" $((1024 * MIB)) > w16.wav
head -c $((1024 * MIB)) /dev/urandom >> w16.wav
head -c $((1024 * MIB)) /dev/urandom > one.raw
cat ./*.sigmf-data w16.wav one.raw > /dev/null  # warm the page cache



run_case sigmf16 'rm -f s16.wav cp.out; sync' 'sh -c "cp s16.sigmf-data cp.out && sync cp.out"' \
  '"$edit" import s16.sigmf-meta'
cmp -s <(tail -c +219 s16.wav) s16.sigmf-data || { echo "the import differs from the data" >&2; exit 1; }
run_case wav16 'rm -f w16.imported.wav cp.out; sync' 'sh -c "cp w16.wav cp.out && sync cp.out"' \
  '"$edit" import w16.wav --freq 137.5M'
run_case cf32 'rm -f f32.wav cp.out; sync' 'sh -c "cp one.raw cp.out && sync cp.out"' \
  '"$edit" import f32.sigmf-meta'
[ "$(stat -c %s f32.wav)" -eq $((218 + 1024 * MIB)) ] || { echo "the float import is not whole" >&2; exit 1; }

echo "${runs} paired runs, $(nproc) cores, $(date -u +%F)"
for name in sigmf16 wav16 cf32; do
  summarize "$name" capwav-edit 8
done
