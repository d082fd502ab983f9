#!/bin/sh
# Writes esri_equidistant_reference.txt: ESRI's spherical equidistant
# cylindrical CRS as PROJ 9.1.1 writes them and positions projected by PROJ:
#     projinfo -o WKT1_GDAL --single-line -q ESRI:<code>
#     echo "lon lat" | cs2cs -d 4 EPSG:4326 ESRI:<code>   (lat lon order in)
# Lines: wkt<TAB>code<TAB>text, and code<TAB>lon lat -> x y
set -eu
out=esri_equidistant_reference.txt
echo "# projinfo and cs2cs -d 4 (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,)); see make_esri_equidistant_reference.sh" > $out
codes="54001 54002"
code=102421
# 102429 is azimuthal equidistant.
while [ $code -le 102437 ]; do [ $code = 102429 ] || codes="$codes $code"; code=$((code + 1)); done
for code in $codes; do
    printf 'wkt\t%s\t%s\n' $code "$(projinfo -o WKT1_GDAL --single-line -q ESRI:$code)" >> $out
    for p in "159.977075 61.689242" "-70.5 -20.25" "3 1"; do
        set -- $p
        r=$(echo "$2 $1" | cs2cs -d 4 EPSG:4326 ESRI:$code | awk '{print $1, $2}')
        printf '%s\t%s -> %s\n' $code "$p" "$r" >> $out
    done
done
