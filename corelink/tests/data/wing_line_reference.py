#!/usr/bin/python3
# Reference vertices of the wing-line tests: the parallel of a straight
# two-section route at 25 to the right of travel, mitre joins, from shapely
# (python3-shapely 1.8). Whether a right-side result comes back reversed
# depends on the GEOS version, so each is printed in the direction of the route.
from shapely.geometry import LineString

route = LineString([(0, 0), (100, 0), (160, 80)])
for side in ("right", "left"):
    wing = route.parallel_offset(25.0, side, join_style=2, mitre_limit=5.0)
    coords = list(wing.coords)
    start = route.coords[0]
    if (coords[-1][0] - start[0]) ** 2 + (coords[-1][1] - start[1]) ** 2 < (coords[0][0] - start[0]) ** 2 + (
        coords[0][1] - start[1]
    ) ** 2:
        coords.reverse()
    print(side, ["(%.12f, %.12f)" % c for c in coords])
