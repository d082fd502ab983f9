#!/usr/bin/python3
"""Reference values for the cad_cg tests.

Made with: cd cad/cg/tests/data && /usr/bin/python3 make_reference.py
(Debian 12: python3-shapely 1.8.5 on GEOS 3.11.1, python3-scipy 1.10.1). The tests read
the files written here; they never run this script.

Files (one record per line, numbers written with repr so they read back exactly):
  point_in_area.txt  ring <n> x y ...; then lines "pt x y contains touches"
  boolean.txt        case <name>; subject/clip <rings>; ring <n> x y ...;
                     op <code> <area>; pt x y <inside>  (points clear of every boundary)
  delaunay.txt       points <n> x y ...; hull2 <twice hull area>; tri a b c (sorted)
  offset.txt         ring <n> x y ...; d <distance>; area <a>; v x y (result vertices)
"""
import random

from scipy.spatial import Delaunay
from shapely.geometry import MultiPoint, Point, Polygon
from shapely.ops import unary_union
from shapely.validation import make_valid

rnd = random.Random(20240530)


def fmt(v):
    return repr(float(v))


def ring_line(ring):
    return "ring %d %s" % (len(ring), " ".join("%s %s" % (fmt(x), fmt(y)) for x, y in ring))


def star_ring(n, cx, cy, rmin, rmax, step=None):
    import math
    pts = []
    for i in range(n):
        a = 2 * math.pi * (i + rnd.random() * 0.8) / n
        r = rnd.uniform(rmin, rmax)
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        if step:
            x, y = round(x / step) * step, round(y / step) * step
        pts.append((x, y))
    return pts


def simple_dyadic_ring(n):
    while True:
        ring = star_ring(n, 0, 0, 1, 4, step=0.125)
        if len(set(ring)) == len(ring) and Polygon(ring).is_valid:
            return ring


# ---------------------------------------------------------------- point in area
with open("point_in_area.txt", "w") as f:
    for _ in range(12):
        ring = simple_dyadic_ring(rnd.randint(3, 12))
        poly = Polygon(ring)
        f.write(ring_line(ring) + "\n")
        pts = set()
        for x, y in ring:  # the vertices themselves
            pts.add((x, y))
        for i in range(len(ring)):  # edge midpoints are dyadic too
            (x0, y0), (x1, y1) = ring[i], ring[(i + 1) % len(ring)]
            pts.add(((x0 + x1) / 2, (y0 + y1) / 2))
        ys = sorted(set(y for _, y in ring))
        for _ in range(30):  # points level with a vertex, and free ones
            y = rnd.choice(ys) if rnd.random() < 0.5 else rnd.randint(-40, 40) / 8
            pts.add((rnd.randint(-40, 40) / 8, y))
        for x, y in sorted(pts):
            p = Point(x, y)
            f.write("pt %s %s %d %d\n" % (fmt(x), fmt(y), poly.contains(p), poly.touches(p)))


# ---------------------------------------------------------------- boolean operations
def region(rings):
    """Even-odd region: the symmetric difference of the ring polygons."""
    acc = Polygon()
    for ring in rings:
        if len(ring) < 3:
            continue
        poly = Polygon(ring)
        if not poly.is_valid:
            poly = make_valid(poly)
        poly = poly.buffer(0) if poly.geom_type == "GeometryCollection" else poly
        acc = acc.symmetric_difference(poly)
    return acc


def boundaries(rings):
    from shapely.geometry import LineString
    lines = [LineString(r + [r[0]]) for r in rings if len(r) >= 2]
    return unary_union(lines) if lines else None


def square(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


cases = []
# Shared edges, shared vertices, collinear runs, holes, nesting, self-overlap, identity.
cases.append(("shared_edge", [square(0, 0, 1, 1)], [square(1, 0, 2, 1)]))
cases.append(("shared_partial_edge", [square(0, 0, 2, 2)], [square(2, 1, 3, 3)]))
cases.append(("shared_vertex", [square(0, 0, 1, 1)], [square(1, 1, 2, 2)]))
cases.append(("collinear_runs", [[(0, 0), (1, 0), (2, 0), (3, 0), (3, 1), (3, 2), (0, 2), (0, 1)]],
              [[(1, -1), (2, -1), (2, 0), (2, 1), (2, 3), (1, 3), (1, 1)]]))
cases.append(("hole_in_subject", [square(0, 0, 6, 6), square(2, 2, 4, 4)], [square(3, 3, 8, 5)]))
cases.append(("nested_rings", [square(0, 0, 8, 8), square(1, 1, 7, 7), square(2, 2, 6, 6)],
              [square(3, -1, 5, 9)]))
cases.append(("bowtie", [[(0, 0), (4, 4), (4, 0), (0, 4)]], [square(1, 1, 3, 3)]))
cases.append(("self_overlap", [[(0, 0), (4, 0), (4, 4), (1, 4), (1, 1), (3, 1), (3, 3), (0, 3)]],
              [square(2, -1, 5, 2)]))
cases.append(("identical", [square(0, 0, 3, 2)], [square(0, 0, 3, 2)]))
cases.append(("overlapping_outers", [square(0, 0, 3, 3), square(2, 2, 5, 5)], [square(1, 1, 4, 4)]))
cases.append(("diamond_touch", [[(0, 2), (2, 0), (4, 2), (2, 4)]], [square(2, 2, 5, 5)]))
cases.append(("triangle_fan", [[(0, 0), (6, 0), (3, 5)]], [[(3, 0), (6, 5), (0, 5)]]))
for k in range(14):
    n1, n2 = rnd.randint(3, 14), rnd.randint(3, 14)
    step = 0.25 if k % 2 else None
    a = [star_ring(n1, 0, 0, 1, 4, step)]
    b = [star_ring(n2, rnd.uniform(-2, 2), rnd.uniform(-2, 2), 1, 4, step)]
    if k % 3 == 0:
        b.append(star_ring(5, b[0][0][0] * 0.1, b[0][0][1] * 0.1, 0.2, 0.5, None))
    cases.append(("random_%d" % k, a, b))

with open("boolean.txt", "w") as f:
    for name, subj, clip in cases:
        sa, ca = region(subj), region(clip)
        ops = [sa.intersection(ca), sa.difference(ca), sa.symmetric_difference(ca), sa.union(ca)]
        bnd = unary_union([g for g in (boundaries(subj), boundaries(clip)) if g is not None])
        minx, miny, maxx, maxy = unary_union([sa, ca]).bounds
        samples = []
        while len(samples) < 40:
            p = Point(rnd.uniform(minx - 0.5, maxx + 0.5), rnd.uniform(miny - 0.5, maxy + 0.5))
            if bnd.distance(p) > 1e-3:
                samples.append(p)
        f.write("case %s\n" % name)
        for tag, rings in (("subject", subj), ("clip", clip)):
            f.write("%s %d\n" % (tag, len(rings)))
            for r in rings:
                f.write(ring_line(r) + "\n")
        for code, g in enumerate(ops):
            f.write("op %d %s\n" % (code, fmt(g.area)))
            for p in samples:
                f.write("pt %s %s %d\n" % (fmt(p.x), fmt(p.y), g.contains(p)))


# ---------------------------------------------------------------- Delaunay
with open("delaunay.txt", "w") as f:
    for n in (5, 12, 40, 150):
        pts = [(rnd.uniform(-100, 100), rnd.uniform(-50, 80)) for _ in range(n)]
        tri = Delaunay(pts)
        f.write("points %d %s\n" % (n, " ".join("%s %s" % (fmt(x), fmt(y)) for x, y in pts)))
        f.write("hull2 %s\n" % fmt(2 * MultiPoint(pts).convex_hull.area))
        for s in sorted(tuple(sorted(int(i) for i in s)) for s in tri.simplices):
            f.write("tri %d %d %d\n" % s)


# ---------------------------------------------------------------- offset
with open("offset.txt", "w") as f:
    for k in range(8):
        pts = MultiPoint([(rnd.uniform(0, 10), rnd.uniform(0, 10)) for _ in range(9)]).convex_hull
        ring = list(pts.exterior.coords)[:-1]
        poly = Polygon(ring)
        d = rnd.uniform(0.2, 1.5) if k < 5 else -rnd.uniform(0.05, 0.2)
        res = poly.buffer(d, join_style=2, mitre_limit=1e9)
        if d < 0 and len(res.exterior.coords) != len(pts.exterior.coords):
            continue  # an edge vanished; such rings are not compared
        f.write(ring_line(ring) + "\n")
        f.write("d %s\n" % fmt(d))
        f.write("area %s\n" % fmt(res.area))
        for x, y in list(res.exterior.coords)[:-1]:
            f.write("v %s %s\n" % (fmt(x), fmt(y)))
