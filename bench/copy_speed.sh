#!/usr/bin/env bash
# Measures capwav against baselines over paired runs, page cache warm, and prints for each case the
# median ratios of wall and CPU time, and capwav's peak resident memory. capwav's outputs are on
# the disk when it ends, so the durable baselines are the fair ones; plain cp is shown as well.
#   new             one large capture to a new output            (cp to a new file)
#   existing        the same, over the output of an earlier run  (cp over an existing file)
#   small           many small captures in one run               (cp of them into a folder)
#   new-durable     as new, against cp CAPTURE OUT && sync OUT
#   existing-dur.   as existing, against the same
#   small-durable   as small, against a loop that writes, fdatasyncs, renames and fsyncs the
#                   directory for each file
#   mend-durable    capwav-info --mend of a 1 GiB recording whose data size was never written,
#                   against cp FILE OUT && sync OUT
#   cu8-durable     a .cu8 capture of half SIZE_MIB (an output of SIZE_MIB), against cp of the
#                   SIZE_MIB capture && sync
#   cf32-durable    a .cf32 capture of twice SIZE_MIB (floats within +-0.5; an output of SIZE_MIB),
#                   against the same
# Then the output's dirty pages (Dirty in /proc/meminfo above its level before the run) at their
# highest during a DIRTY_GIB conversion.
#
#   bench/copy_speed.sh [path/to/capwav]   RUNS=7 SIZE_MIB=1024 SMALL_COUNT=2000 SMALL_KIB=4 DIRTY_GIB=4
#                                          CASES="new existing ..." (default: all, then dirty pages)
#
# Needs GNU time (/usr/bin/time, Debian package "time"). The machines we share are noisy: read the
# ratios, not the seconds, and run it more than once.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/lib.sh"

capwav=$(realpath "${1:-build/default/capwav}")
capwav_info=$(dirname "$capwav")/capwav-info
runs=${RUNS:-7}
size_mib=${SIZE_MIB:-1024}
small_count=${SMALL_COUNT:-2000}
small_kib=${SMALL_KIB:-4}
dirty_gib=${DIRTY_GIB:-4}
all_cases="new existing small new-durable existing-durable small-durable mend-durable cu8-durable cf32-durable"
cases=${CASES:-$all_cases}
wanted() { [[ " $cases " == *" $1 "* ]]; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/capwav-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

head -c "${size_mib}M" /dev/urandom > bench-1.dat
mkdir small small-out
for i in $(seq "$small_count"); do
  head -c "${small_kib}K" /dev/urandom > "small/s-$i.dat"
done
printf '1 137.5 bench 2\n1 137.5 s 2\n1 137.5 conv 2\n' > schedule.txt
cat bench-1.dat small/* > /dev/null  # warm the page cache

# The durable steps of one output, file by file, as a careful program would take them.
cat > durable_copy.py <<'PY'
import os, sys
source, target = sys.argv[1], sys.argv[2]
directory = os.open(target, os.O_RDONLY | os.O_DIRECTORY)
for name in sorted(os.listdir(source)):
    with open(os.path.join(source, name), "rb") as f:
        data = f.read()
    temporary = os.path.join(target, "." + name + ".tmp")
    out = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)
    os.write(out, data)
    os.fdatasync(out)
    os.close(out)
    os.rename(temporary, os.path.join(target, name + ".wav"))
    os.fsync(directory)
PY


# One case, where CASES asks for it: how to prepare a pair, then the cp and capwav commands.
wanted_case() {
  wanted "$1" || return 0
  run_case "$@"
}

wanted_case new 'rm -f copy.dat bench-1.dat.wav; sync' 'cp bench-1.dat copy.dat' '"$capwav" bench-1.dat'
! wanted new || cmp -s <(tail -c +219 bench-1.dat.wav) bench-1.dat || { echo "payload differs from the capture" >&2; exit 1; }
wanted_case existing 'cp bench-1.dat copy.dat; "$capwav" bench-1.dat >/dev/null </dev/null; sync' \
  'cp bench-1.dat copy.dat' '"$capwav" bench-1.dat'
wanted_case small 'rm -f small-out/* s-*.dat.wav' 'cp small/* small-out/' '"$capwav" small/*'
! wanted small || [ "$(ls s-*.dat.wav | wc -l)" -eq "$small_count" ] || { echo "not every small capture was converted" >&2; exit 1; }
wanted_case new-durable 'rm -f copy.dat bench-1.dat.wav; sync' 'sh -c "cp bench-1.dat copy.dat && sync copy.dat"' \
  '"$capwav" bench-1.dat'
wanted_case existing-durable 'cp bench-1.dat copy.dat; "$capwav" bench-1.dat >/dev/null </dev/null; sync' \
  'sh -c "cp bench-1.dat copy.dat && sync copy.dat"' '"$capwav" bench-1.dat'
# A recording whose 44-byte header says 0 bytes of data: the payload of bench-1.dat after it.
printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x80\x84\x1e\0\0\x12\x7a\0\x04\0\x10\0data\0\0\0\0' > rec.wav
cat bench-1.dat >> rec.wav
wanted_case mend-durable 'rm -f copy.dat rec.mended.wav; sync' 'sh -c "cp rec.wav copy.dat && sync copy.dat"' \
  '"$capwav_info" --mend rec.wav'
! wanted mend-durable || [ "$(stat -c %s rec.mended.wav)" -eq $(( $(stat -c %s rec.wav) )) ] || { echo "the mended copy is not whole" >&2; exit 1; }
rm -f rec.wav rec.mended.wav copy.dat

wanted_case small-durable 'rm -f small-out/* small-out/.??* s-*.dat.wav' 'python3 durable_copy.py small small-out' \
  '"$capwav" small/*'

if wanted cu8-durable || wanted cf32-durable; then
  head -c "$(( size_mib / 2 ))M" /dev/urandom > conv-1.cu8
  # Floats of either sign within 0.125..0.5: random mantissas under a fixed exponent.
  python3 - "$(( size_mib * 2 ))" <<'PY'
import os, sys
table = bytes((b & 0x80) | 0x3E for b in range(256))
with open("conv-2.cf32", "wb") as out:
    for _ in range(int(sys.argv[1]) // 64):
        chunk = bytearray(os.urandom(64 << 20))
        chunk[3::4] = chunk[3::4].translate(table)
        out.write(chunk)
PY
  cat conv-1.cu8 conv-2.cf32 > /dev/null
fi
wanted_case cu8-durable 'rm -f copy.dat conv-1.cu8.wav; sync' 'sh -c "cp bench-1.dat copy.dat && sync copy.dat"' \
  '"$capwav" conv-1.cu8'
wanted_case cf32-durable 'rm -f copy.dat conv-2.cf32.wav; sync' 'sh -c "cp bench-1.dat copy.dat && sync copy.dat"' \
  '"$capwav" conv-2.cf32'
rm -f conv-1.cu8 conv-1.cu8.wav conv-2.cf32 conv-2.cf32.wav copy.dat

# Dirty pages: a sparse capture, so making it writes nothing; the output is written in full.
rm -f bench-1.dat.wav copy.dat
if [ -z "${CASES:-}" ]; then
truncate -s "${dirty_gib}G" dirty-1.dat
printf '1 137.5 dirty 2\n' >> schedule.txt
sync
dirty_kib() { awk '/^Dirty:/ { print $2 }' /proc/meminfo; }
dirty_before=$(dirty_kib)
dirty_peak=$dirty_before
"$capwav" dirty-1.dat < /dev/null > /dev/null &
capwav_pid=$!
while kill -0 "$capwav_pid" 2>/dev/null; do
  now=$(dirty_kib)
  (( now > dirty_peak )) && dirty_peak=$now
  sleep 0.05
done
wait "$capwav_pid"
rm -f dirty-1.dat dirty-1.dat.wav
fi

echo "${runs} paired runs, $(nproc) cores, $(date -u +%F): new and existing ${size_mib} MiB, small ${small_count} x ${small_kib} KiB"
for name in $cases; do
  summarize "$name" capwav 16
done
[ -n "${CASES:-}" ] || echo "dirty pages during a ${dirty_gib} GiB conversion: at most $(( (dirty_peak - dirty_before) / 1024 )) MiB above the $(( dirty_before / 1024 )) MiB before it"
