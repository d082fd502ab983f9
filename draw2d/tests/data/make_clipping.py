#!/usr/bin/python3
# Reference clipping results from shapely 1.8.5 (Debian's python3-shapely).
# Run: /usr/bin/python3 make_clipping.py > clipping.txt
#
# "line" cases: LineString.intersection(box) pieces, each "piece x y x y ...", for
# polylines that leave and re-enter the box (0, 0)-(10, 10).
# "area" cases: a polygon in canvas coordinates intersected with the renderer's viewport
# (-0.0005, -0.0005)-(0.1005, 0.1005): "area" its area, "bounds" its extent and
# "centroid" the centroid of the clipped exterior ring.
from shapely.geometry import LineString, Polygon, box

clip_box = box(0, 0, 10, 10)
lines = [
    [(-5, 5), (5, 5), (5, 15), (8, 15), (8, 2), (15, 2)],
    [(2, -3), (2, 3), (12, 3), (12, 6), (4, 6), (4, 12), (6, 12), (6, 8), (9, 8)],
    [(-2, -2), (12, 12)],
    [(1, 1), (3, 2), (11, 4), (11, 9), (7, 9), (6, 11)],
]
for coords in lines:
    print("line " + " ".join(f"{x!r} {y!r}" for x, y in coords))
    result = LineString(coords).intersection(clip_box)
    parts = list(result.geoms) if hasattr(result, "geoms") else [result]
    for part in parts:
        print("piece " + " ".join(f"{x!r} {y!r}" for x, y in part.coords))
    print("end")

viewport = box(-0.0005, -0.0005, 0.1005, 0.1005)
areas = [
    # world (x, y) on canvas (0.001 x, 0.1 - 0.001 y)
    [(60, 20), (130, 40), (120, 90), (70, 110), (40, 60)],
    [(-20, -10), (50, -10), (50, 30), (-20, 30)],
    [(10, 10), (90, 10), (90, 90), (10, 90)],
]
for world in areas:
    ring = [(0.001 * x, 0.1 - 0.001 * y) for x, y in world]
    print("area_world " + " ".join(f"{x!r} {y!r}" for x, y in world))
    clipped = Polygon(ring).intersection(viewport)
    print(f"area {clipped.area!r}")
    print("bounds " + " ".join(repr(v) for v in clipped.bounds))
    c = Polygon(clipped.exterior.coords).centroid
    print(f"centroid {c.x!r} {c.y!r}")
    print("end")
