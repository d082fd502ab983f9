# Writes butterworth_coefficients.txt and butterworth_filtfilt.txt from scipy,
# an independent implementation of the Butterworth design and of zero-phase
# filtering. Run with Debian's python3 and python3-scipy 1.10.1:
#   /usr/bin/python3 make_butterworth_reference.py
# in this folder.
import math
import random
import numpy
import scipy
from scipy import signal

WN = [0.5, 0.4, 0.3, 0.2, 0.15, 0.1, 0.075]

# The coefficients as the filter computes them: the bilinear transform with
# pre-warping of the analogue prototype 1 / (s^3 + 2 s^2 + 2 s + 1), with
# K = tan(pi Wn / 2). They agree with signal.butter to rounding (checked below).
def table_coefficients(level):
    k = math.tan(math.pi * WN[level - 1] / 2.0)
    d0 = 1.0 + 2.0 * k + 2.0 * k * k + k ** 3
    b0 = k ** 3 / d0
    a = [1.0, (-3.0 - 2.0 * k + 2.0 * k * k + 3.0 * k ** 3) / d0,
         (3.0 - 2.0 * k - 2.0 * k * k + 3.0 * k ** 3) / d0, (-1.0 + 2.0 * k - 2.0 * k * k + k ** 3) / d0]
    b = [b0, 3.0 * b0, 3.0 * b0, b0]
    sb, sa = signal.butter(3, WN[level - 1])
    assert max(abs(x - y) for x, y in zip(b + a, list(sb) + list(sa))) < 1e-14
    return b, a

def fmt(values):
    return " ".join("%.17g" % v for v in values)

with open("butterworth_coefficients.txt", "w") as f:
    f.write("# scipy %s signal.butter(3, Wn): level Wn b0 b1 b2 b3 a0 a1 a2 a3\n" % scipy.__version__)
    f.write("# Made with: /usr/bin/python3 make_butterworth_reference.py\n")
    for level, wn in enumerate(WN, start=1):
        b, a = signal.butter(3, wn)
        f.write("%d %.17g %s %s\n" % (level, wn, fmt(b), fmt(a)))

random.seed(20240611)

def random_walk(n, start, step):
    v, out = start, []
    for _ in range(n):
        v += random.gauss(0.0, step)
        out.append(v)
    return out

def noisy_sine(n, offset, amplitude, period, noise):
    return [offset + amplitude * math.sin(2 * math.pi * i / period) + random.gauss(0.0, noise) for i in range(n)]

cases = []
# Every level on one track-like signal (an easting near 500 km).
base = random_walk(120, 512345.678, 0.8)
for level in range(1, 8):
    cases.append(("walk_level%d" % level, level, base))
# Northings with a turn, the default level.
cases.append(("sine_northing", 3, noisy_sine(200, 6543210.5, 25.0, 80.0, 0.5)))
# Shortest stretch that is smoothed: padding 9, so 10 values.
cases.append(("short10", 4, random_walk(10, 100.0, 2.0)))
# Heights around zero, a strong smoothing.
cases.append(("heights", 7, noisy_sine(64, 0.0, 3.0, 20.0, 0.3)))
cases.append(("step", 2, [0.0] * 15 + [10.0] * 15))

with open("butterworth_filtfilt.txt", "w") as f:
    f.write("# scipy %s signal.filtfilt(b, a, x, padtype='odd', padlen=9) fed the filter's coefficients\n"
            % scipy.__version__)
    f.write("# Made with: /usr/bin/python3 make_butterworth_reference.py\n")
    f.write("# IN name level n x...   then   OUT y...\n")
    for name, level, x in cases:
        b, a = table_coefficients(level)
        y = signal.filtfilt(b, a, numpy.array(x), padtype="odd", padlen=9)
        f.write("IN %s %d %d %s\n" % (name, level, len(x), fmt(x)))
        f.write("OUT %s\n" % fmt(y))
