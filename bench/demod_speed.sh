#!/usr/bin/env bash
# Measures capwav-edit demod --mode fm on 1 GiB of 16-bit I/Q at 2.4 Msps (an FM channel 300 kHz
# up, a 1 kHz tone at 3 kHz deviation, and noise) to 48 kHz audio, over paired runs with the page
# cache warm, and prints the medians of the ratios:
#   extract     demod --threads 1 against extract of the same channel (12.5 kHz) at 48 kHz,
#               --threads 1
#   gnuradio    demod --threads 1 against a GNU Radio flowgraph: file source of shorts past the
#               header, interleaved_short_to_complex, freq_xlating_fir_filter_ccc decimating by 10
#               with taps from firdes.low_pass_2(1, 2.4e6, 7.5e3, 2.5e3, 80) (optfir's remez
#               does not converge on so narrow a band),
#               analog.quadrature_demod_cf, rational_resampler_fff 1/5 with its default taps,
#               float_to_short and a file sink, timed over run()
#   threads     demod on every core against --threads 1
# and capwav-edit's peak memory.
#
#   bench/demod_speed.sh [path/to/build]   RUNS=5
#
# Needs GNU time (Debian package "time"), Python 3 with NumPy and GNU Radio (Debian's
# "gnuradio"). The machines we share are noisy: read the ratios, and run it more than once.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/lib.sh"

bench_setup demod "${1:-}"

"$python" "$signal" fm.raw --rate 2400000 --fm 300000:3:1000 --noise 300
"$edit" import fm.raw --freq 137.5M --rate 2.4M --start 2026-12-24T08:00:00Z -o fm.wav > /dev/null
rm fm.raw
cat fm.wav > /dev/null

cat > flowgraph.py <<'PY'
import sys, time
from gnuradio import gr, blocks, filter, analog

class Demod(gr.top_block):
    def __init__(self, source, sink):
        gr.top_block.__init__(self)
        taps = [complex(t) for t in filter.firdes.low_pass_2(1, 2.4e6, 7.5e3, 2.5e3, 80)]
        self.src = blocks.file_source(gr.sizeof_short, source, False, 218 // 2, 0)
        self.toComplex = blocks.interleaved_short_to_complex(False, False, 1.0)
        self.xlate = filter.freq_xlating_fir_filter_ccc(10, taps, 300_000, 2.4e6)
        self.demod = analog.quadrature_demod_cf(240e3 / (2 * 3.141592653589793 * 5e3))
        self.resample = filter.rational_resampler_fff(1, 5)
        self.toShort = blocks.float_to_short(1, 16383.5)
        self.sink = blocks.file_sink(gr.sizeof_short, sink, False)
        self.connect(self.src, self.toComplex, self.xlate, self.demod, self.resample,
                     self.toShort, self.sink)

graph = Demod(sys.argv[1], sys.argv[2])
start = time.monotonic()
graph.run()
print(f"{time.monotonic() - start:.3f}")
PY

: > pairs
for i in $(seq "$runs"); do
  rm -f ./*.out.wav gr.out
  if (( i % 2 )); then
    gr=$("$python" flowgraph.py fm.wav gr.out)
    timed demod.t "$edit" demod fm.wav --offset 300k --mode fm --threads 1 -o demod.out.wav
    timed extract.t "$edit" extract fm.wav --offset 300k --width 12.5k --rate 48000 --threads 1 -o extract.out.wav
    timed all.t "$edit" demod fm.wav --offset 300k --mode fm -o all.out.wav
  else
    timed all.t "$edit" demod fm.wav --offset 300k --mode fm -o all.out.wav
    timed extract.t "$edit" extract fm.wav --offset 300k --width 12.5k --rate 48000 --threads 1 -o extract.out.wav
    timed demod.t "$edit" demod fm.wav --offset 300k --mode fm --threads 1 -o demod.out.wav
    gr=$("$python" flowgraph.py fm.wav gr.out)
  fi
  echo "$gr $(cat demod.t) $(cat extract.t) $(cat all.t)" >> pairs
done

echo "${runs} paired runs, $(nproc) cores, $(date -u +%F)"
awk '
  function median(values, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  {
    n++; gr[n] = $1; demod[n] = $2; extract[n] = $6; all[n] = $10
    a[n] = $2 / $6; b[n] = $2 / $1; c[n] = $2 / $10
    for (f = 5; f <= 13; f += 4) if ($f > peak) peak = $f
  }
  END {
    printf "demod --threads 1 %.3f s, extract %.3f s: ratio %.3f\n", median(demod, n), median(extract, n), median(a, n)
    printf "GNU Radio run() %.3f s: demod ratio %.3f\n", median(gr, n), median(b, n)
    printf "every core %.3f s: %.1f times as fast as --threads 1\n", median(all, n), median(c, n)
    printf "capwav-edit peak memory %.1f MiB\n", peak / 1024
  }' pairs
