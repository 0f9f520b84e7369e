# What the bench scripts share: source it. Paired runs of a baseline and one of our programs, each
# timed by GNU time (Debian package "time"), and their medians.

# bench_setup NAME [BUILD]: what a bench of capwav-edit starts from: the build's capwav-edit as
# $edit, RUNS (default 5) pairs as $runs, Debian's Python (with NumPy and GNU Radio) as $python,
# the benches' signal maker as $signal, and a scratch folder, entered, that goes at the end.
bench_setup() {
  build=$(realpath "${2:-build/default}")
  edit="$build/capwav-edit"
  runs=${RUNS:-5}
  python=${PYTHON:-/usr/bin/python3}
  signal="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/signal.py"
  dir=$(mktemp -d "${TMPDIR:-/tmp}/capwav-$1-bench.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
  cd "$dir"
}

# timed OUTFILE COMMAND...: wall seconds (to the microsecond: GNU time's hundredths are too coarse
# for short runs), user and system seconds and peak KiB into OUTFILE, one line.
timed() {
  local out=$1 start end
  shift
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$out.usage" "$@" < /dev/null > /dev/null
  end=$(date +%s%N)
  awk -v us=$(( (end - start) / 1000 )) -v usage="$(cat "$out.usage")" \
    'BEGIN { printf "%.6f %s\n", us / 1e6, usage }' > "$out"
}

# run_case NAME PREPARE BASELINE OURS: RUNS pairs into pairs-NAME, PREPARE before each, the one
# that goes first alternating so that neither always runs on a cache the other just stirred.
run_case() {
  local name=$1 prepare=$2 base_command=$3 our_command=$4
  : > "pairs-$name"
  for i in $(seq "$runs"); do
    eval "$prepare"
    if (( i % 2 )); then
      eval "timed base.t $base_command"
      eval "timed ours.t $our_command"
    else
      eval "timed ours.t $our_command"
      eval "timed base.t $base_command"
    fi
    sync
    paste -d ' ' base.t ours.t >> "pairs-$name"
  done
}

# summarize NAME PROGRAM [WIDTH]: the medians of pairs-NAME, wall and CPU, and their ratios, and
# PROGRAM's peak memory.
summarize() {
  local name=$1 program=$2 width=${3:-8}
  awk -v name="$name" -v program="$program" -v width="$width" '
    function median(values, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
      return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    }
    {
      n++
      bWall[n] = $1; bCpu[n] = $2 + $3; oWall[n] = $5; oCpu[n] = $6 + $7
      wallRatio[n] = $5 / ($1 > 0 ? $1 : 0.01)
      cpuRatio[n] = ($6 + $7) / (($2 + $3) > 0 ? $2 + $3 : 0.01)
      if ($8 > peak) peak = $8
    }
    END {
      printf "%-*s wall: baseline %.3f s, %s %.3f s, ratio %.2f; CPU: baseline %.3f s, %s %.3f s, ratio %.2f; %s peak %.1f MiB\n",
        width, name, median(bWall, n), program, median(oWall, n), median(wallRatio, n),
        median(bCpu, n), program, median(oCpu, n), median(cpuRatio, n), program, peak / 1024
    }' "pairs-$name"
}

# median: the median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
