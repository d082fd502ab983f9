#!/bin/sh
# Reference values from PROJ 9 (cct) for a manager whose projection changes
# between points: the ED50 points of make_reference.sh on UTM zone 30N.
# Input lines: longitude latitude (degrees) ellipsoidal height (m).
set -e
POINTS="2.5 48.5 0
3.0 52.0 100
1.2 43.7 -25"
echo "# ED50 geographic -> ED50 / UTM zone 30N (EPSG:23030):"
echo "# cct -d 6 +proj=utm +zone=30 +ellps=intl"
echo "$POINTS" | cct -d 6 +proj=utm +zone=30 +ellps=intl
