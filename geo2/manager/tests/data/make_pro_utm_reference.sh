#!/bin/sh
# Reference values of the PRO reprojection test: WGS 84 degrees to WGS 84 /
# UTM zone 31N (EPSG:32631) by PROJ's cs2cs. Input: longitude latitude
# (degrees) height (m): a point, the two ends of a PLINE, four DTM points.
set -e
echo "# cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=31 +datum=WGS84"
printf '2.5 48.5 10\n2.9 51.9 0\n3.1 52.1 0\n1.2 43.7 5\n1.3 43.7 6\n1.2 43.8 7\n1.3 43.8 8\n' |
    cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=31 +datum=WGS84
