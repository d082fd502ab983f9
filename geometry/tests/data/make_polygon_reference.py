# Writes polygon_reference.txt from shapely (GEOS), an independent implementation.
# Run with Debian's python3 and python3-shapely 1.8.5:
#   /usr/bin/python3 make_polygon_reference.py > polygon_reference.txt
import math
import random
from shapely.geometry import Polygon, MultiPoint
from shapely.algorithms.cga import signed_area

random.seed(20240601)

def fmt(points):
    return " ".join("%.17g %.17g" % p for p in points)

def star(n, cx, cy, rmin, rmax):
    angles = sorted(random.uniform(0, 2 * math.pi) for _ in range(n))
    return [(cx + r * math.cos(a), cy + r * math.sin(a))
            for a, r in ((a, random.uniform(rmin, rmax)) for a in angles)]

def convex(n, cx, cy, r):
    pts = MultiPoint([(cx + random.uniform(-r, r), cy + random.uniform(-r, r)) for _ in range(n)])
    ring = list(pts.convex_hull.exterior.coords)[:-1]
    return ring  # shapely runs hull rings clockwise

print("# Polygon reference values from shapely %s (GEOS)." % __import__("shapely").__version__)
print("# Made with: /usr/bin/python3 make_polygon_reference.py > polygon_reference.txt")
print("# AREA n x y ... signed_area        (shoelace, positive anticlockwise)")
print("# HULL n x y ... m x y ...          (convex hull vertices, any order)")
print("# INTER n x y ... m x y ... area    (intersection of two convex polygons)")
print("# OFFSET n x y ... d area           (buffer(d, join_style=mitre) of a convex polygon)")
for k in range(6):
    ring = star(random.randint(5, 12), random.uniform(-500, 500), random.uniform(-500, 500), 20, 200)
    if k % 2:
        ring.reverse()
    print("AREA %d %s %.17g" % (len(ring), fmt(ring), signed_area(Polygon(ring).exterior)))
for k in range(6):
    pts = [(round(random.uniform(-100, 100), 3), round(random.uniform(-100, 100), 3)) for _ in range(random.randint(8, 25))]
    hull = list(MultiPoint(pts).convex_hull.exterior.coords)[:-1]
    print("HULL %d %s %d %s" % (len(pts), fmt(pts), len(hull), fmt(hull)))
for k in range(6):
    a = convex(12, 0, 0, 100)
    b = convex(12, random.uniform(-80, 80), random.uniform(-80, 80), 100)
    if k % 2 == 0:
        a.reverse()  # both orientations
    area = Polygon(a).intersection(Polygon(b)).area
    print("INTER %d %s %d %s %.17g" % (len(a), fmt(a), len(b), fmt(b), area))
for k in range(6):
    a = convex(10, 0, 0, 100)
    if k % 2 == 0:
        a.reverse()
    d = random.choice([1.0, 2.5, 10.0, -3.0])
    area = Polygon(a).buffer(d, join_style=2, mitre_limit=1e9).area
    print("OFFSET %d %s %.17g %.17g" % (len(a), fmt(a), d, area))
