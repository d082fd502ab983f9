#!/bin/sh
# Writes esri_projinfo.txt: code<TAB>projinfo -o WKT1_GDAL --single-line -q ESRI:<code>
# (PROJ 9.1.1), ESRI's projected CRS of the methods the library reads: the
# spherical equidistant cylindrical ones (54001, 54002, 102421-102437 but
# the azimuthal 102429) and one or more of each other method.
set -eu
out=esri_projinfo.txt
codes="54001 54002"
code=102421
while [ $code -le 102437 ]; do [ $code = 102429 ] || codes="$codes $code"; code=$((code + 1)); done
codes="$codes 54004 54034 102003 102004 102008 102013 102017 102020 102022 102039 102100 102009 102018 102021"
: > $out
for code in $codes; do
    printf '%s\t%s\n' $code "$(projinfo -o WKT1_GDAL --single-line -q ESRI:$code)" >> $out
done
