#!/usr/bin/python3
# Reference values for the geometry projection.
# Run: /usr/bin/python3 make_geometry_projection.py > geometry_projection.txt
# Needs GeodSolve (GeographicLib 2.1, Debian's geographiclib-tools) and scipy 1.10.
#
# "bisect" lines: the interior points, in order, of the geographic segment from
# (lon -30, lat 10) to (lon 40, lat 60) degrees on WGS 84 under the identity projection at
# tolerance 0.01 (degrees): each part is split at GeographicLib's geodesic midpoint while
# that midpoint lies farther than the tolerance from the chord midpoint, to depth 6.
# "spline" lines: degree, knots, control points x y, then u S(u).x S(u).y samples from
# scipy.interpolate.BSpline(knots, points, degree, extrapolate=True). The fourth is the
# S-bend of cad_fixture.zmt, whose middle lies on its chord, the fifth a cubic straight on
# its first half and bent on its second; both sampled at u = k/128.
import subprocess
from scipy.interpolate import BSpline
import numpy as np

def geod(args, line):
    out = subprocess.run(["GeodSolve", "-p", "12"] + args, input=line, capture_output=True,
                         text=True, check=True).stdout.split()
    return [float(v) for v in out]

def midpoint(a, b):
    azi1, _, s12 = geod(["-i"], f"{a[1]!r} {a[0]!r} {b[1]!r} {b[0]!r}\n")
    lat, lon, _ = geod([], f"{a[1]!r} {a[0]!r} {azi1!r} {s12 / 2!r}\n")
    return (lon, lat)

points = []
def bisect(a, b, depth, tol2=0.01 ** 2):
    if (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 <= tol2 or depth > 6:
        return
    m = midpoint(a, b)
    c = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
    if (m[0] - c[0]) ** 2 + (m[1] - c[1]) ** 2 > tol2:
        bisect(a, m, depth + 1)
        points.append(m)
        bisect(m, b, depth + 1)

bisect((-30.0, 10.0), (40.0, 60.0), 0)
for p in points:
    print(f"bisect {p[0]!r} {p[1]!r}")

control = [(0.0, 0.0), (1.0, 2.0), (3.0, 3.0), (4.0, 0.0), (6.0, -1.0), (7.0, 2.0)]
cases = [
    (3, [0, 0, 0, 0, 1, 2, 3, 3, 3, 3]),           # clamped
    (3, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]),           # unclamped: the outer pieces continue
    (2, [2, 2, 2, 2.5, 3, 4, 5, 5, 5]),            # clamped on [2, 5]
]
s_bend = [(325.0, -62.5), (350.0, -37.5), (375.0, -87.5), (400.0, -62.5)]
# Straight on its first half (middle and first quarter point on the chord),
# bent 4.5 units at its third quarter point.
half_bend = [(0.0, 0.0), (60.0, 0.0), (150.0, 0.0), (270.0, 0.0), (330.0, 18.0), (360.0, 0.0)]
cases = [(degree, knots, control, 13) for degree, knots in cases] + [(3, [0, 0, 0, 0, 1, 1, 1, 1], s_bend, 129)]
cases += [(3, [0, 0, 0, 0, 0.5, 0.75, 1, 1, 1, 1], half_bend, 129)]
for degree, knots, control, samples in cases:
    spline = BSpline(np.array(knots, float), np.array(control), degree, extrapolate=True)
    us = np.linspace(knots[0], knots[-1], samples)
    samples = " ".join(f"{u!r} {float(x)!r} {float(y)!r}" for u, (x, y) in zip(us, spline(us)))
    print(f"spline {degree} {len(knots)} " + " ".join(repr(float(k)) for k in knots) + " "
          + " ".join(f"{x!r} {y!r}" for x, y in control) + " " + samples)
