#!/usr/bin/python3
"""Areas of two swath outlines by shapely, for the coverage test.

Run from this folder with the system Python (python3-shapely):  /usr/bin/python3 make_coverage_reference.py > coverage_reference.txt
Each ping has two footprints; the outline is the edge of the footprints with
the smaller x, then the other edge reversed, closed by the first point again.
Runs: "straight" (10 pings northwards, footprints 5 m either side) and
"turning" (10 pings on a circle of radius 200 m about (200, 0), 2 degrees
apart, footprints at radius 195 and 205).
Output lines: name, point count, validity, area.
"""
import math
from shapely.geometry import Polygon


def straight():
    return [((-5.0, 10.0 * i), (5.0, 10.0 * i)) for i in range(10)]


def turning():
    pings = []
    for i in range(10):
        a = math.radians(2.0 * i)
        inner = (200.0 - 195.0 * math.cos(a), 195.0 * math.sin(a))
        outer = (200.0 - 205.0 * math.cos(a), 205.0 * math.sin(a))
        pings.append(tuple(sorted((inner, outer))))
    return pings


for name, pings in (('straight', straight()), ('turning', turning())):
    first = [p[0] for p in pings]
    last = [p[1] for p in pings]
    ring = first + last[::-1] + [first[0]]
    poly = Polygon(ring)
    print('%s %d %d %.9f' % (name, len(ring), int(poly.is_valid), poly.area))
