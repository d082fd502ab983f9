#!/bin/sh
# Reference WGS 84 positions from PROJ 9 (cs2cs) for grid positions of the
# two project set-ups of the round-trip test: lines of easting northing |
# latitude longitude (degrees).
set -e
POINTS="431000 5780000
500000 5650000
612345.678 5432100.5"
echo "## WGS 84 / UTM 31N"
echo "# cs2cs -f %.11f +proj=utm +zone=31 +datum=WGS84 +to +proj=latlong +datum=WGS84"
echo "$POINTS" | while read e n; do
    printf '%s %s | ' "$e" "$n"
    echo "$e $n" | cs2cs -f %.11f +proj=utm +zone=31 +datum=WGS84 +to +proj=latlong +datum=WGS84 | awk '{print $2, $1}'
done
echo "## ED50 / UTM 31N"
echo "# cs2cs -f %.11f +proj=utm +zone=31 +ellps=intl +towgs84=-81.07,-89.36,-115.75,0.485,0.024,0.413,-0.54 +to +proj=latlong +datum=WGS84"
echo "$POINTS" | while read e n; do
    printf '%s %s | ' "$e" "$n"
    echo "$e $n" | cs2cs -f %.11f +proj=utm +zone=31 +ellps=intl +towgs84=-81.07,-89.36,-115.75,0.485,0.024,0.413,-0.54 +to +proj=latlong +datum=WGS84 | awk '{print $2, $1}'
done
