#!/usr/bin/python3
# Reference values for the terrain model tests, made by hand with Debian's
# python3-scipy and python3-matplotlib:  cd tests/data && /usr/bin/python3 terrain_reference.py
# Point k of terrain_points.txt is point number k + 1 in the tests.
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.tri as mtri
from scipy.spatial import Delaunay
from scipy.interpolate import LinearNDInterpolator

rng = np.random.default_rng(20261216)
n = 500
xy = rng.uniform(0.0, 200.0, size=(n, 2))
z = 3.0 * np.sin(xy[:, 0] / 25.0) + xy[:, 1] / 40.0 + rng.uniform(-0.2, 0.2, n)

with open("terrain_points.txt", "w") as f:
    for k in range(n):
        f.write("%d %.17g %.17g %.17g\n" % (k + 1, xy[k, 0], xy[k, 1], z[k]))

d = Delaunay(xy)
tris = sorted(tuple(sorted(int(v) + 1 for v in s)) for s in d.simplices)
with open("terrain_triangles.txt", "w") as f:
    for t in tris:
        f.write("%d %d %d\n" % t)

interp = LinearNDInterpolator(d, z)
probes = rng.uniform(-10.0, 210.0, size=(1000, 2))
h = interp(probes)
with open("terrain_heights.txt", "w") as f:
    for (px, py), v in zip(probes, h):
        f.write("%.17g %.17g %s\n" % (px, py, "nan" if np.isnan(v) else "%.17g" % v))

tri = mtri.Triangulation(xy[:, 0], xy[:, 1], d.simplices)
lo, hi = z.min(), z.max()
levels = [0.5 * k for k in range(int(np.ceil(lo / 0.5)), int(np.floor(hi / 0.5)) + 1)]
cs = plt.tricontour(tri, z, levels=levels)
with open("terrain_contours.txt", "w") as f:
    for level, segs in zip(cs.levels, cs.allsegs):
        for seg in segs:
            for px, py in seg:
                f.write("%.17g %.17g %.17g\n" % (level, px, py))

# A quick profile: the section's ends and every crossing with a triangle edge,
# heights from LinearTriInterpolator.
x1, y1, x2, y2 = 13.0, 27.0, 187.0, 151.0
lti = mtri.LinearTriInterpolator(tri, z)
edges = set()
for s in d.simplices:
    for j in range(3):
        a, b = int(s[j]), int(s[(j + 1) % 3])
        edges.add((min(a, b), max(a, b)))
dx, dy = x2 - x1, y2 - y1
length = np.hypot(dx, dy)
stations = [0.0, length]
for a, b in edges:
    ex, ey = xy[b] - xy[a]
    den = dx * ey - dy * ex
    if den == 0:
        continue
    wx, wy = xy[a, 0] - x1, xy[a, 1] - y1
    t = (wx * ey - wy * ex) / den
    u = (wx * dy - wy * dx) / den
    if 0 < t < 1 and 0 <= u <= 1:
        stations.append(t * length)
with open("terrain_profile.txt", "w") as f:
    f.write("%.17g %.17g %.17g %.17g\n" % (x1, y1, x2, y2))
    for s in sorted(stations):
        px, py = x1 + dx * s / length, y1 + dy * s / length
        v = lti(px, py)
        if not np.ma.is_masked(v):
            f.write("%.17g %.17g\n" % (s, float(v)))
