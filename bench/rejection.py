#!/usr/bin/env python3
"""The folding band's rejection in a 48 kHz channel, as the extract benches measure it: the tone
at +3 kHz and the one folded onto -18 kHz in each output (capwav's WAV past its 218-byte header,
a flowgraph's bare samples), the first and last 0.1 s left out, the folded one in dB below.

    rejection.py CAPWAV.wav FLOWGRAPH.out
"""
import sys

import numpy as np

for path, skip in ((sys.argv[1], 218), (sys.argv[2], 0)):
    iq = np.fromfile(path, dtype="<i2", offset=skip).astype(np.float64)
    z = (iq[0::2] + 1j * iq[1::2])[4800:-4800]
    k = np.arange(len(z))
    level = lambda f: abs(np.sum(z * np.exp(-2j * np.pi * f * k / 48_000))) / len(z)
    print(f"{path}: tone {level(3000):.1f}, folded {level(-18_000):.4f}, "
          f"rejection {20 * np.log10(level(3000) / max(level(-18_000), 1e-9)):.1f} dB")
