#!/usr/bin/env python3
"""The benches' recordings, made one way: 16-bit I/Q at RATE, written in pieces, of complex tones
(FREQ:AMPLITUDE, from the recording's centre), an FM tone (CENTRE:INDEX:AUDIO, amplitude 8000:
phase 2 pi CENTRE t + INDEX sin(2 pi AUDIO t)), Gaussian noise of SIGMA a component (seed 1) and a
DC offset (RE:IM), each rounded to 16 bits.

    signal.py OUT --rate RATE [--frames N] [--tone F:A]... [--fm C:I:A] [--noise S] [--dc RE:IM]
"""
import argparse

import numpy as np


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--rate", type=int, required=True)
    parser.add_argument("--frames", type=int, default=1 << 28)
    parser.add_argument("--tone", action="append", default=[])
    parser.add_argument("--fm")
    parser.add_argument("--noise", type=float, default=0)
    parser.add_argument("--dc", default="0:0")
    args = parser.parse_args()
    tones = [tuple(float(v) for v in tone.split(":")) for tone in args.tone]
    dc = complex(*(float(v) for v in args.dc.split(":")))
    rate, step = args.rate, 1 << 22
    rng = np.random.default_rng(1)
    with open(args.out, "wb") as out:
        for first in range(0, args.frames, step):
            count = min(step, args.frames - first)
            n = np.arange(first, first + count, dtype=np.float64)
            z = np.zeros(count, dtype=np.complex128)
            for frequency, amplitude in tones:
                z += amplitude * np.exp(2j * np.pi * frequency * n / rate)
            if args.fm:
                centre, index, audio = (float(v) for v in args.fm.split(":"))
                phase = 2 * np.pi * centre * n / rate + index * np.sin(2 * np.pi * audio * n / rate)
                z += 8000 * np.exp(1j * phase)
            if args.noise:
                z += args.noise * (rng.standard_normal(count) + 1j * rng.standard_normal(count))
            z += dc
            iq = np.empty(2 * count, dtype="<i2")
            iq[0::2] = np.round(z.real)
            iq[1::2] = np.round(z.imag)
            out.write(iq.tobytes())


if __name__ == "__main__":
    main()
