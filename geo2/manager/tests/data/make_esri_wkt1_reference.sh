#!/bin/sh
# Writes esri_wkt1_reference.txt: one projected CRS for each projection name
# PROJ writes in WKT1_ESRI (PROJ 9.1.1), a point in its area and cs2cs's
# result from the CRS's own GEOGCS (so that no datum step is taken):
#   code<TAB>lon lat<TAB>x y<TAB>GEOGCS text<TAB>PROJCS text
# (PROJ cannot read back its own WKT1_ESRI of the polar stereographic
# variant C, so none is here) made by
#   projinfo -o WKT1_ESRI --single-line -q <code>
#   echo "<lon> <lat>" | cs2cs -f %.4f "<GEOGCS>" "<PROJCS>"
set -eu
out=esri_wkt1_reference.txt
echo '# code, lon lat, cs2cs x y, GEOGCS, PROJCS (tab-separated): projinfo -o WKT1_ESRI --single-line -q <code>; echo "<lon> <lat>" | cs2cs -f %.4f "<GEOGCS>" "<PROJCS>" (PROJ 9.1.1, make_esri_wkt1_reference.sh)' > $out
while read -r code lon lat; do
    projcs=$(projinfo -o WKT1_ESRI --single-line -q "$code")
    geogcs=$(printf '%s' "$projcs" | /usr/bin/python3 -c '
import sys
s = sys.stdin.read()
i = s.index("GEOGCS[")
depth = 0
for j in range(i, len(s)):
    depth += (s[j] == "[") - (s[j] == "]")
    if depth == 0 and s[j] == "]":
        print(s[i:j + 1])
        break')
    xy=$(echo "$lon $lat" | cs2cs -f %.4f "$geogcs" "$projcs" 2>/dev/null | awk '{print $1, $2}')
    printf '%s\t%s %s\t%s\t%s\t%s\n' "$code" "$lon" "$lat" "$xy" "$geogcs" "$projcs" >> $out
done <<'POINTS'
ESRI:54001 159.977075 61.689242
ESRI:54002 10 50
EPSG:4087 -70.5 -33.25
EPSG:3083 -99 31
EPSG:6933 10 30
EPSG:2314 -61.3 10.5
EPSG:3410 10 30
EPSG:28992 5.4 52.1
EPSG:31467 9 50
EPSG:2056 8 47
EPSG:3078 -85 44
EPSG:5514 15 50
EPSG:3035 10 52
EPSG:2154 2.5 46.5
EPSG:31370 4.5 50.8
EPSG:3395 10 50
EPSG:3857 10 50
EPSG:27200 174 -41
EPSG:5041 10 85
EPSG:29101 -50 -15
EPSG:29873 115 4.5
EPSG:3168 102 3
EPSG:3413 -45 75
EPSG:3031 30 -75
EPSG:2193 174 -41
EPSG:22275 15 -30
POINTS
