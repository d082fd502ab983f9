#!/bin/sh
# Writes geocentric_reference.txt: geographic 3D positions (longitude,
# latitude in degrees, ellipsoidal height in metres) and their geocentric
# X, Y, Z by PROJ's cct (PROJ 9.1.1), the conversion EPSG's geocentric CRS
# and its geographic 3D twin share (4978/4979 on WGS 84, 4936/4937 on GRS
# 1980: cs2cs EPSG:4979 EPSG:4978 gives the same metres).
# Line format: ellipsoid<TAB>lon lat h -> X Y Z (centre<TAB>X Y Z -> lon lat h)
set -eu
out=geocentric_reference.txt
echo "# echo 'lon lat h' | cct -d 6 +proj=cart +ellps=<ellipsoid> (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,))" > $out
for ellps in WGS84 GRS80; do
    for p in "12 55 10" "-75.5 -33.2 1200" "179.9 0.5 -30" "0 89.9 0" "140 -70 2500" "-120 -89.99 100"; do
        r=$(echo "$p" | cct -d 6 +proj=cart +ellps=$ellps | awk '{print $1, $2, $3}')
        printf '%s\t%s -> %s\n' "$ellps" "$p" "$r" >> $out
    done
done
# Points at and beside the centre, taken in this order (each its own
# answer: the pole's sign follows Z), by cct -I +proj=cart.
for p in "0 0 0" "0 0 -0.000001" "0 0 0.000001" "0 0 0" "0.000001 0 -0.000001"; do
    r=$(echo "$p" | cct -d 6 -I +proj=cart +ellps=WGS84 | awk '{print $1, $2, $3}')
    printf 'centre\t%s -> %s\n' "$p" "$r" >> $out
done
# geocentric_projinfo.txt: code<TAB>projinfo -o WKT1_GDAL --single-line -q EPSG:<code>
for code in 4978 4936; do
    printf '%s\t%s\n' $code "$(projinfo -o WKT1_GDAL --single-line -q EPSG:$code)"
done > geocentric_projinfo.txt
