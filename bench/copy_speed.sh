#!/usr/bin/env bash
# Measures capwav against cp of the same capture, page cache warm, over paired runs, and prints
# the median ratios of wall and CPU time and capwav's peak resident memory.
#
#   bench/copy_speed.sh [path/to/capwav]      RUNS=7 SIZE_MIB=1024 by default
#
# Needs GNU time (/usr/bin/time, Debian package "time"). The machines we share are noisy: read the
# ratios, not the seconds, and run it more than once.
set -euo pipefail

capwav=$(realpath "${1:-build/default/capwav}")
runs=${RUNS:-7}
size_mib=${SIZE_MIB:-1024}
dir=$(mktemp -d "${TMPDIR:-/tmp}/capwav-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

head -c "${size_mib}M" /dev/urandom > bench-1.dat
printf '1 137.5 bench 2\n' > schedule.txt
cat bench-1.dat > /dev/null  # warm the page cache

timed() {  # timed OUTFILE COMMAND...: wall, user, system seconds and peak KiB into OUTFILE
  local out=$1
  shift
  /usr/bin/time -f '%e %U %S %M' -o "$out" "$@" < /dev/null > /dev/null
}

: > pairs
for i in $(seq "$runs"); do
  # Alternate which goes first, so neither always runs on a cache the other just stirred.
  if (( i % 2 )); then
    timed cp.t cp bench-1.dat copy.dat
    timed capwav.t "$capwav" bench-1.dat
  else
    timed capwav.t "$capwav" bench-1.dat
    timed cp.t cp bench-1.dat copy.dat
  fi
  cmp -s <(tail -c +219 bench-1.dat.wav) bench-1.dat || { echo "payload differs from the capture" >&2; exit 1; }
  rm -f copy.dat bench-1.dat.wav
  sync
  paste -d ' ' cp.t capwav.t >> pairs
done

echo "capture: ${size_mib} MiB, ${runs} paired runs, $(nproc) cores, $(date -u +%F)"
awk '
  function median(values, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  {
    n++
    cpWall[n] = $1; cpCpu[n] = $2 + $3; cwWall[n] = $5; cwCpu[n] = $6 + $7
    wallRatio[n] = $5 / ($1 > 0 ? $1 : 0.01)
    cpuRatio[n] = ($6 + $7) / (($2 + $3) > 0 ? $2 + $3 : 0.01)
    if ($8 > peak) peak = $8
  }
  END {
    printf "median wall: cp %.3f s, capwav %.3f s, ratio capwav/cp %.2f\n", median(cpWall, n), median(cwWall, n), median(wallRatio, n)
    printf "median CPU:  cp %.3f s, capwav %.3f s, ratio capwav/cp %.2f\n", median(cpCpu, n), median(cwCpu, n), median(cpuRatio, n)
    printf "capwav peak resident memory: %.1f MiB\n", peak / 1024
  }' pairs
