#!/bin/sh
# Reference values from PROJ 9 (cct), ED50 on International 1924.
# Input lines: longitude latitude (degrees) ellipsoidal height (m).
set -e
POINTS="2.5 48.5 0
3.0 52.0 100
1.2 43.7 -25"
echo "# ED50 geographic -> ED50 / UTM zone 31N (EPSG:16031):"
echo "# cct -d 6 +proj=utm +zone=31 +ellps=intl"
echo "$POINTS" | cct -d 6 +proj=utm +zone=31 +ellps=intl
echo "# ED50 -> WGS 84 by EPSG:1311 (position vector), heights carried through geocentric:"
echo "# cct -d 11 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl +step +proj=helmert +x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 +convention=position_vector +step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg"
echo "$POINTS" | cct -d 11 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl +step +proj=helmert +x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 +convention=position_vector +step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg
echo "# ED50 -> OSGB 1936: EPSG:1311, then EPSG:1314 (OSGB 1936 to WGS 84, position vector) inverted:"
echo "# cct -d 11 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl +step +proj=helmert +x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 +convention=position_vector +step +inv +proj=helmert +x=446.448 +y=-125.157 +z=542.06 +rx=0.15 +ry=0.247 +rz=0.842 +s=-20.489 +convention=position_vector +step +inv +proj=cart +ellps=airy +step +proj=unitconvert +xy_in=rad +xy_out=deg"
echo "$POINTS" | cct -d 11 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl +step +proj=helmert +x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 +convention=position_vector +step +inv +proj=helmert +x=446.448 +y=-125.157 +z=542.06 +rx=0.15 +ry=0.247 +rz=0.842 +s=-20.489 +convention=position_vector +step +inv +proj=cart +ellps=airy +step +proj=unitconvert +xy_in=rad +xy_out=deg
echo "# ED50 -> OSGB 1936 joined directly by a null transformation (same geocentric position):"
echo "# cct -d 11 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl +step +inv +proj=cart +ellps=airy +step +proj=unitconvert +xy_in=rad +xy_out=deg"
echo "$POINTS" | cct -d 11 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl +step +inv +proj=cart +ellps=airy +step +proj=unitconvert +xy_in=rad +xy_out=deg
echo "# ED50 geographic -> ED50 geocentric (International 1924):"
echo "# cct -d 6 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl"
echo "$POINTS" | cct -d 6 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl
