#!/usr/bin/python3
# Reference offsets of straight polylines, made by hand with Debian's
# python3-shapely 1.8:  cd tests/data && /usr/bin/python3 offset_reference.py
# The engine's positive offset is to the right of travel; shapely 1.8's
# parallel_offset takes a side and may give the right side reversed (it
# depends on the GEOS below it): the output is turned to start beside the
# input's start. Mitre joins with a limit no corner here reaches.
from shapely.geometry import LineString

lines = [
    [(0, 0), (10, 0), (10, 10), (20, 10)],
    [(0, 0), (10, 5), (15, -3), (25, 0), (30, 8)],
    [(100, 200), (90, 230), (60, 235), (40, 210)],
]
with open("offset_reference.txt", "w") as f:
    for k, line in enumerate(lines):
        for d in (1.5, -1.5, 4.0):
            g = LineString(line)
            if d > 0:
                o = list(g.parallel_offset(d, "right", join_style=2, mitre_limit=10.0).coords)
            else:
                o = list(g.parallel_offset(-d, "left", join_style=2, mitre_limit=10.0).coords)
            if (o[0][0] - line[0][0]) ** 2 + (o[0][1] - line[0][1]) ** 2 > \
               (o[-1][0] - line[0][0]) ** 2 + (o[-1][1] - line[0][1]) ** 2:
                o = o[::-1]
            f.write("line %d offset %.17g input %s output %s\n" % (
                k, d, " ".join("%.17g %.17g" % p for p in line), " ".join("%.17g %.17g" % p for p in o)))
