#!/usr/bin/env python3
# Reference values of the spline, bicubic and cubic convolution kernels,
# computed independently with numpy (dense linear solves) and scipy.
# Run: /usr/bin/python3 make_interpolation_reference.py > interpolation_reference.txt
import numpy as np
from scipy.interpolate import CubicSpline

values = [1.5, -0.25, 2.0, 3.75, 3.0, -1.0, 0.5]
windows = [
    [1.0, 2.0, 4.0, 7.0, 0.5, 1.5, 3.0, 5.5, -1.0, 0.0, 2.5, 4.0, -2.0, -1.5, 1.0, 2.0],
    [10.0, 11.5, 9.0, 8.25, 12.0, 14.0, 13.5, 9.75, 11.0, 15.5, 16.0, 12.5, 9.5, 12.0, 14.25, 13.0],
]
offsets = [(0.0, 0.0), (1.0, 0.0), (0.0, 1.0), (1.0, 1.0), (0.25, 0.75), (0.6, 0.3), (0.5, 0.5)]

def natural_second_derivatives(y):
    n = len(y)
    a = np.zeros((n, n)); r = np.zeros(n)
    a[0, 0] = a[n - 1, n - 1] = 1.0
    for i in range(1, n - 1):
        a[i, i - 1:i + 2] = [1.0, 4.0, 1.0]
        r[i] = 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1])
    return np.linalg.solve(a, r)

print("# make_interpolation_reference.py: numpy", np.__version__)
for n in (4, 7):
    y = values[:n]
    m = natural_second_derivatives(y)
    print("spline_m", n, " ".join("%.17g" % v for v in m))
    cs = CubicSpline(np.arange(n), y, bc_type="natural")
    for t in np.linspace(0.0, n - 1, 13):
        print("spline", n, "%.17g" % t, "%.17g" % cs(t))

def bicubic(window, t, u):
    z = np.array(window).reshape(4, 4)  # z[row][column]; t along columns, u along rows
    conds = []; rhs = []
    for (tc, uc) in [(0, 0), (1, 0), (1, 1), (0, 1)]:
        r, c = 1 + uc, 1 + tc
        f = z[r, c]
        ft = (z[r, c + 1] - z[r, c - 1]) / 2.0
        fu = (z[r + 1, c] - z[r - 1, c]) / 2.0
        ftu = (z[r + 1, c + 1] - z[r - 1, c + 1] - z[r + 1, c - 1] + z[r - 1, c - 1]) / 4.0
        for kind, value in (("f", f), ("t", ft), ("u", fu), ("tu", ftu)):
            row = []
            for i in range(4):
                for j in range(4):
                    if kind == "f": row.append(tc ** i * uc ** j)
                    elif kind == "t": row.append(i * tc ** max(i - 1, 0) * uc ** j if i else 0.0)
                    elif kind == "u": row.append(j * tc ** i * uc ** max(j - 1, 0) if j else 0.0)
                    else: row.append(i * j * tc ** max(i - 1, 0) * uc ** max(j - 1, 0) if i and j else 0.0)
            conds.append(row); rhs.append(value)
    c = np.linalg.solve(np.array(conds, dtype=float), np.array(rhs))
    return sum(c[4 * i + j] * t ** i * u ** j for i in range(4) for j in range(4))

def keys(s):
    return [-0.5 * s**3 + s**2 - 0.5 * s, 1.5 * s**3 - 2.5 * s**2 + 1.0,
            -1.5 * s**3 + 2.0 * s**2 + 0.5 * s, 0.5 * s**3 - 0.5 * s**2]

def convolution(window, x, y):
    z = np.array(window).reshape(4, 4)
    wx = keys(x); wy = keys(y)  # wy[k] is the weight of node offset k - 1
    return sum(wy[3 - r] * wx[c] * z[r, c] for r in range(4) for c in range(4))

for w, window in enumerate(windows):
    for (t, u) in offsets:
        print("bicubic", w, "%.17g %.17g %.17g" % (t, u, bicubic(window, t, u)))
        print("convolution", w, "%.17g %.17g %.17g" % (t, u, convolution(window, t, u)))
