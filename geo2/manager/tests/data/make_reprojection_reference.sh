#!/bin/sh
# Positions of the drawing reprojection fixture (WGS 84 longitude, latitude,
# height) and PROJ's UTM zone 31N of them, one point a line: lon lat h E N h.
# Made with PROJ 9.1.1 (cct); run from this folder.
set -e
cat > points.tmp <<'POINTS'
2.5 48.5 10.0
2.51 48.51 12.0
2.6 48.45 -3.0
3.1 49.2 0.0
1.9 47.8 25.0
2.7 48.6 5.0
2.71 48.6 5.0
2.7 48.61 5.0
2.69 48.6 5.0
2.705 48.6 5.0
3.2 48.9 7.0
3.25 48.95 7.5
3.3 48.9 8.0
2.0 48.0 0.0
4.0 49.0 0.0
POINTS
cct -d 6 +proj=utm +zone=31 +ellps=WGS84 < points.tmp | awk '{print $1, $2, $3}' > projected.tmp
{
  echo "# lon lat h (WGS 84) and E N h (cct +proj=utm +zone=31 +ellps=WGS84, PROJ 9.1.1)"
  paste -d ' ' points.tmp projected.tmp
} > reprojection_reference.txt
rm -f points.tmp projected.tmp
