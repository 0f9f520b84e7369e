#!/usr/bin/env bash
# Measures capwav-edit extract on 1 GiB of 16-bit I/Q at 2.4 Msps (tones and noise), 2.4 Msps to
# 48 kHz with a 40 kHz band, over paired runs with the page cache warm, and prints the medians:
#   gnuradio   a GNU Radio flowgraph of a file source of shorts past the header,
#              interleaved_short_to_complex, freq_xlating_fir_filter_ccc (decimation 50) with taps
#              from optfir.low_pass(1, 2.4e6, 20e3, 28e3, 0.05, 100), complex_to_interleaved_short
#              and a file sink, timed over run(), against capwav-edit --threads 1
#   threads    capwav-edit on every core against --threads 1
#   channels   four channels in one run against one
#   gain auto  --gain auto (a first pass for the peak, then the channel) against one pass
# and the folding band's rejection in both outputs: a tone 30 kHz above the channel's centre,
# which folds onto -18 kHz, against one at +3 kHz.
#
#   bench/extract_speed.sh [path/to/build]   RUNS=5
#
# Needs GNU time (Debian package "time"), Python 3 with NumPy and GNU Radio (Debian's
# "gnuradio"). The machines we share are noisy: read the ratios, and run it more than once.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/lib.sh"

bench_setup extract "${1:-}"

# 2^28 frames: a tone at +412.5 kHz + 3 kHz, one at +412.5 kHz + 30 kHz, and noise.
"$python" "$signal" band.raw --rate 2400000 --tone 415500:8000 --tone 442500:8000 --noise 300
"$edit" import band.raw --freq 137.5M --rate 2.4M --start 2026-12-24T08:00:00Z -o band.wav > /dev/null
rm band.raw
cat band.wav > /dev/null

cat > flowgraph.py <<'PY'
import sys, time
from gnuradio import gr, blocks, filter
from gnuradio.filter import optfir

class Extract(gr.top_block):
    def __init__(self, source, sink):
        gr.top_block.__init__(self)
        taps = [complex(t) for t in optfir.low_pass(1, 2.4e6, 20e3, 28e3, 0.05, 100)]
        self.src = blocks.file_source(gr.sizeof_short, source, False, 218 // 2, 0)
        self.toComplex = blocks.interleaved_short_to_complex(False, False, 1.0)
        self.xlate = filter.freq_xlating_fir_filter_ccc(50, taps, 412_500, 2.4e6)
        self.toShort = blocks.complex_to_interleaved_short(False, 1.0)
        self.sink = blocks.file_sink(gr.sizeof_short, sink, False)
        self.connect(self.src, self.toComplex, self.xlate, self.toShort, self.sink)

graph = Extract(sys.argv[1], sys.argv[2])
start = time.monotonic()
graph.run()
print(f"{time.monotonic() - start:.3f}")
PY


one='"$edit" extract band.wav --centre 137.9125M --width 40k --threads 1 -o one.wav'
all='"$edit" extract band.wav --centre 137.9125M --width 40k -o all.wav'
four='"$edit" extract band.wav --centre 137.9125M --centre 137.7M --centre 137.3M --centre 137.1M --width 40k'
auto='"$edit" extract band.wav --centre 137.9125M --width 40k --gain auto -o auto.wav'
: > pairs
for i in $(seq "$runs"); do
  rm -f one.wav all.wav auto.wav gr.out band.*Hz.wav
  if (( i % 2 )); then
    gr=$("$python" flowgraph.py band.wav gr.out)
    eval "timed one.t $one"
  else
    eval "timed one.t $one"
    gr=$("$python" flowgraph.py band.wav gr.out)
  fi
  eval "timed all.t $all"
  eval "timed four.t $four"
  rm -f auto.wav
  eval "timed auto.t $auto"
  echo "$gr $(cat one.t) $(cat all.t) $(cat four.t) $(cat auto.t)" >> pairs
done

# Each output's tone at +3 kHz and the folded one at -18 kHz, in dB below it.
"$python" "$(dirname "$signal")/rejection.py" one.wav gr.out > rejection

echo "${runs} paired runs, $(nproc) cores, $(date -u +%F)"
awk '
  function median(values, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  {
    n++; gr[n] = $1; one[n] = $2; all[n] = $6; four[n] = $10; auto[n] = $14
    a[n] = $2 / $1; b[n] = $6 / $2; c[n] = $10 / $6; d[n] = $14 / $6
    if ($5 > peak) peak = $5; if ($9 > peak) peak = $9; if ($13 > peak) peak = $13; if ($17 > peak) peak = $17
  }
  END {
    printf "GNU Radio run() %.3f s; capwav-edit --threads 1 %.3f s: ratio %.3f\n", median(gr, n), median(one, n), median(a, n)
    printf "every core %.3f s: %.2f of --threads 1 (%.1f times as fast)\n", median(all, n), median(b, n), 1 / median(b, n)
    printf "four channels %.3f s: %.2f times one\n", median(four, n), median(c, n)
    printf "--gain auto %.3f s: %.2f times one pass\n", median(auto, n), median(d, n)
    printf "capwav-edit peak memory %.1f MiB\n", peak / 1024
  }' pairs
cat rejection
