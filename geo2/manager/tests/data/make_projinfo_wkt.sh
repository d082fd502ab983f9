#!/bin/sh
# Writes projinfo_wkt1.txt: "code<TAB>WKT1_GDAL text on one line" for the
# CRSs the CRS entry tests set up, from PROJ's projinfo (PROJ 9.1.1).
set -eu
out=projinfo_wkt1.txt
echo "# projinfo EPSG:<code> -o WKT1_GDAL --single-line -q (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,))" > $out
for code in 4326 32631 27700 23031 31467 4807 25832 30200 4258 4267 4202 4277 32660 4230; do
    printf '%s\t%s\n' "$code" "$(projinfo EPSG:$code -o WKT1_GDAL --single-line -q)" >> $out
done
