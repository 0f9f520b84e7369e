#!/usr/bin/env bash
# Measures capwav-edit extract at rates that are not the recording's ÷ a whole number, and its two
# corrections, over paired runs with the page cache warm, all with --threads 1, and prints the
# medians of the ratios:
#   48k / 51.2k   1 GiB at 2.048 Msps, a 40 kHz band, to 48 kHz (3/128) against 51.2 kHz (÷40)
#   gnuradio      the same 48 kHz against a GNU Radio flowgraph: file source of shorts past the
#                 header, interleaved_short_to_complex, freq_xlating_fir_filter_ccc decimating
#                 by 32 with taps from optfir.low_pass(1, 2.048e6, 20e3, 32e3, 0.05, 100),
#                 rational_resampler_ccc 3/4 with its default taps, complex_to_interleaved_short
#                 and a file sink, timed over run()
#   11025 / 12k   1 GiB at 2.4 Msps, a 9 kHz band, to 11,025 Hz (147/32,000) against 12 kHz (÷200)
#   --dc          the 48 kHz channel with --dc against without
#   --swap-iq     the same with --swap-iq
#   --doppler     the same with --doppler and a table of shifts from +3 kHz to -3 kHz over the
#                 recording
# and, beside them, the folding band's rejection in both 48 kHz outputs: a tone 30 kHz above the
# channel's centre, which lands on -18 kHz, against one at +3 kHz.
#
#   bench/extract_rate_speed.sh [path/to/build]   RUNS=5
#
# Needs GNU time (Debian package "time"), Python 3 with NumPy and GNU Radio (Debian's
# "gnuradio"). The machines we share are noisy: read the ratios, and run it more than once.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/lib.sh"

bench_setup rate "${1:-}"

# 2^28 frames each: a tone 3 kHz and one 30 kHz above the channel at +300 kHz, a DC offset, and
# noise.
for recorder in rtl:2048000 sdr:2400000; do
  "$python" "$signal" "${recorder%%:*}.raw" --rate "${recorder#*:}" --tone 303000:8000 --tone 330000:8000 \
    --noise 300 --dc 900:-400
done
"$edit" import rtl.raw --freq 137.5M --rate 2.048M --start 2026-12-24T08:00:00Z -o rtl.wav > /dev/null
"$edit" import sdr.raw --freq 137.5M --rate 2.4M --start 2026-12-24T08:00:00Z -o sdr.wav > /dev/null
rm rtl.raw sdr.raw
cat rtl.wav sdr.wav > /dev/null
start=$(date -u -d 2026-12-24T08:00:00Z +%s)
printf '%d 3000\n%d -3000\n' $((start - 10)) $((start + 600)) > shifts.txt

cat > flowgraph.py <<'PY'
import sys, time
from gnuradio import gr, blocks, filter
from gnuradio.filter import optfir

class Extract(gr.top_block):
    def __init__(self, source, sink):
        gr.top_block.__init__(self)
        taps = [complex(t) for t in optfir.low_pass(1, 2.048e6, 20e3, 32e3, 0.05, 100)]
        self.src = blocks.file_source(gr.sizeof_short, source, False, 218 // 2, 0)
        self.toComplex = blocks.interleaved_short_to_complex(False, False, 1.0)
        self.xlate = filter.freq_xlating_fir_filter_ccc(32, taps, 300_000, 2.048e6)
        self.resample = filter.rational_resampler_ccc(3, 4)
        self.toShort = blocks.complex_to_interleaved_short(False, 1.0)
        self.sink = blocks.file_sink(gr.sizeof_short, sink, False)
        self.connect(self.src, self.toComplex, self.xlate, self.resample, self.toShort, self.sink)

graph = Extract(sys.argv[1], sys.argv[2])
start = time.monotonic()
graph.run()
print(f"{time.monotonic() - start:.3f}")
PY

channel='extract rtl.wav --offset 300k --width 40k --threads 1'
narrow='extract sdr.wav --offset 300k --width 9k --threads 1'
: > pairs
for i in $(seq "$runs"); do
  rm -f ./*.out.wav gr.out
  if (( i % 2 )); then
    gr=$("$python" flowgraph.py rtl.wav gr.out)
    timed r48.t "$edit" $channel --rate 48000 -o r48.out.wav
    timed r51.t "$edit" $channel --rate 51200 -o r51.out.wav
    timed r11.t "$edit" $narrow --rate 11025 -o r11.out.wav
    timed r12.t "$edit" $narrow --rate 12000 -o r12.out.wav
    timed dc.t "$edit" $channel --rate 48000 --dc -o dc.out.wav
    timed swap.t "$edit" $channel --rate 48000 --swap-iq -o swap.out.wav
    timed doppler.t "$edit" $channel --rate 48000 --doppler shifts.txt -o doppler.out.wav
  else
    timed doppler.t "$edit" $channel --rate 48000 --doppler shifts.txt -o doppler.out.wav
    timed swap.t "$edit" $channel --rate 48000 --swap-iq -o swap.out.wav
    timed dc.t "$edit" $channel --rate 48000 --dc -o dc.out.wav
    timed r12.t "$edit" $narrow --rate 12000 -o r12.out.wav
    timed r11.t "$edit" $narrow --rate 11025 -o r11.out.wav
    timed r51.t "$edit" $channel --rate 51200 -o r51.out.wav
    timed r48.t "$edit" $channel --rate 48000 -o r48.out.wav
    gr=$("$python" flowgraph.py rtl.wav gr.out)
  fi
  echo "$gr $(cat r48.t) $(cat r51.t) $(cat r11.t) $(cat r12.t) $(cat dc.t) $(cat swap.t) $(cat doppler.t)" >> pairs
done

# Each 48 kHz output's tone at +3 kHz and the folded one at -18 kHz, in dB below it.
"$python" "$(dirname "$signal")/rejection.py" r48.out.wav gr.out > rejection

echo "${runs} paired runs, $(nproc) cores, $(date -u +%F), all --threads 1"
awk '
  function median(values, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  {
    n++; gr[n] = $1; r48[n] = $2; r51[n] = $6; r11[n] = $10; r12[n] = $14; dc[n] = $18; swap[n] = $22
    a[n] = $2 / $6; b[n] = $2 / $1; c[n] = $10 / $14; d[n] = $18 / $2; e[n] = $22 / $2
    dop[n] = $26; g[n] = $26 / $2
    for (f = 5; f <= 29; f += 4) if ($f > peak) peak = $f
  }
  END {
    printf "48 kHz %.3f s, 51.2 kHz %.3f s: ratio %.3f\n", median(r48, n), median(r51, n), median(a, n)
    printf "GNU Radio run() %.3f s: capwav-edit 48 kHz ratio %.3f\n", median(gr, n), median(b, n)
    printf "11025 Hz %.3f s, 12 kHz %.3f s: ratio %.3f\n", median(r11, n), median(r12, n), median(c, n)
    printf "--dc %.3f s: %.3f of without\n", median(dc, n), median(d, n)
    printf "--swap-iq %.3f s: %.3f of without\n", median(swap, n), median(e, n)
    printf "--doppler %.3f s: %.3f of without\n", median(dop, n), median(g, n)
    printf "capwav-edit peak memory %.1f MiB\n", peak / 1024
  }' pairs
cat rejection
