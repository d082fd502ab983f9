#!/bin/sh
# Writes catalogue_projinfo.txt: "code.FORMAT<TAB>text on one line" for the
# catalogue tests, from PROJ's projinfo (PROJ 9.1.1); FORMAT is the -o value.
set -eu
out=catalogue_projinfo.txt
echo "# projinfo EPSG:<code> -o <FORMAT> --single-line -q (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,))" > $out
row() { printf '%s.%s\t%s\n' "$1" "$2" "$(projinfo EPSG:$1 -o $2 --single-line -q)" >> $out; }
for code in 4978 32631 4230 23031; do row $code WKT1_GDAL; done
row 32631 WKT2_2019
for code in 4937 4979; do row $code WKT2_2015; done
for code in 28992 28403 3375 2056 3413 29873 32631; do row $code WKT1_ESRI; done
# The same CRS indented, as projinfo writes it without --single-line.
printf '32631.WKT1_GDAL.indented\t%s\n' "$(projinfo EPSG:32631 -o WKT1_GDAL -q | sed 's/\\/\\\\/g' | awk 'BEGIN{ORS="\\n"}{print}')" >> $out
