# Writes dp_reference.txt from shapely (GEOS Douglas-Peucker), an independent
# implementation. Each track first goes through the reducer's radial
# pre-filter (a point stays when it lies at least the tolerance from the last
# point kept; the last point always stays), then through
# simplify(tolerance, preserve_topology=False).
# Run with Debian's python3 and python3-shapely 1.8.5 (GEOS 3.11):
#   /usr/bin/python3 make_dp_reference.py > dp_reference.txt
import math
import random
import shapely
from shapely.geometry import LineString

random.seed(20240612)

def prefilter(points, tol):
    out = [points[0]]
    for p in points[1:]:
        q = out[-1]
        if (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 >= tol * tol:
            out.append(p)
    if out[-1] != points[-1]:
        out.append(points[-1])
    return out

def reduce(points, tol):
    f = prefilter(points, tol)
    if len(f) < 3:
        return [points[0], points[-1]] if len(f) == 2 else [points[0], points[0]]
    return list(LineString(f).simplify(tol, preserve_topology=False).coords)

def fmt(points):
    return " ".join("%.17g %.17g" % p for p in points)

def wander(n, x, y, step, turn):
    h, out = random.uniform(0, 360), []
    for _ in range(n):
        out.append((x, y))
        h += random.gauss(0.0, turn)
        d = random.uniform(0.2, 1.0) * step
        x += d * math.sin(math.radians(h))
        y += d * math.cos(math.radians(h))
    return out

cases = []
# Survey-like tracks on projected coordinates, tolerances around the spacing.
for k in range(12):
    n = random.choice([5, 20, 80, 300, 1000])
    step = random.uniform(1.0, 20.0)
    tol = random.choice([0.05, 0.3, 1.0, 2.5]) * step
    cases.append(("wander%d" % k, tol, wander(n, 500000 + random.uniform(-1e4, 1e4),
                                             6600000 + random.uniform(-1e4, 1e4), step, random.uniform(2, 40))))
# Uniform random clouds: every turn sharp.
for k in range(4):
    n = random.choice([10, 50, 200])
    cases.append(("cloud%d" % k, random.uniform(1.0, 30.0),
                  [(random.uniform(0, 100), random.uniform(0, 100)) for _ in range(n)]))
# Points on a small grid: many equal distances, where the first farthest wins.
for k in range(3):
    cases.append(("grid%d" % k, 1.0 + 0.5 * k,
                  [(float(random.randint(0, 6)), float(random.randint(0, 6))) for _ in range(40)]))
# Hand-made cases.
cases.append(("collinear", 0.0, [(0.0, 0.0), (1.0, 1.0), (2.0, 2.0)]))
cases.append(("at_tolerance", 1.0, [(0.0, 0.0), (5.0, 1.0), (10.0, 0.0)]))
cases.append(("beyond_tolerance", 1.0, [(0.0, 0.0), (5.0, 1.0000001), (10.0, 0.0)]))
cases.append(("prefilter_exact", 2.0, [(0.0, 0.0), (2.0, 0.0), (2.0, 2.0), (10.0, 10.0)]))
cases.append(("near_then_far", 3.0, [(0.0, 0.0), (1.0, 2.5), (20.0, 0.0), (20.5, 0.5)]))
cases.append(("near_kept", 3.0, [(0.0, 0.0), (10.0, 10.0), (11.0, 12.0), (20.0, 0.0)]))
cases.append(("zigzag", 0.5, [(float(i), float(i % 2)) for i in range(30)]))
cases.append(("spiral", 0.7, [(i * 0.3 * math.cos(i * 0.25), i * 0.3 * math.sin(i * 0.25)) for i in range(1, 200)]))

print("# Douglas-Peucker reference from shapely %s (GEOS), after the radial pre-filter." % shapely.__version__)
print("# Made with: /usr/bin/python3 make_dp_reference.py > dp_reference.txt")
print("# CASE name tolerance n x y ...   then   OUT m x y ...")
for name, tol, pts in cases:
    out = reduce(pts, tol)
    print("CASE %s %.17g %d %s" % (name, tol, len(pts), fmt(pts)))
    print("OUT %d %s" % (len(out), fmt(out)))
