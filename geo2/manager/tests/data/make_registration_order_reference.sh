#!/bin/sh
# Writes registration_order_reference.txt: projected CRS texts that resemble
# one another (two datums on one ellipsoid, a dataset CRS with a changed
# scale factor, two tiny scale factors), each point moved by PROJ's cs2cs
# (PROJ 9.1.1) from the text's own GEOGCS to the text.
# Line format: group<TAB>lon lat<TAB>x y (or "refused")<TAB>tolerance<TAB>projected WKT[<TAB>code]
# A sixth field names the EPSG geographic CRS the point comes from instead of the text's own
# GEOGCS (cs2cs -f %.4f EPSG:<code> <text>, a datum shift between them).
# PROJ writes a scale factor with 15 decimals (1e-10 and 1e-300 become 0,
# which it refuses); a Transverse Mercator's offsets from the false origin
# are proportional to it, so those rows are the k = 1 value times k.
set -eu
out=registration_order_reference.txt
echo "# cs2cs -f %.4f <GEOGCS of the text> <text> (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,))" > $out
geogcs() { echo "$1" | sed 's/^PROJCS\[[^,]*,\(GEOGCS\[.*\]\]\),PROJECTION.*/\1/'; }
# A GEOGCS with an EPSG AUTHORITY reads latitude first in cs2cs: such a
# row names its geographic CRS by code and gives cs2cs the point swapped.
row() {
    group=$1; point=$2; tolerance=$3; text=$4; source=${5:-}
    if [ -n "$source" ]; then
        input=$(echo "$point" | awk '{print $2, $1}')
    else
        source=$(geogcs "$text"); input=$point
    fi
    r=$(echo "$input" | cs2cs -f %.4f "$source" "$text" 2>/dev/null | awk '$1 != "*" {print $1, $2}') || true
    [ -n "$r" ] || r=refused
    echo "# $group: echo \"$input\" | cs2cs -f %.4f ${5:-<GEOGCS>} <text> -> $r" >> $out
    printf '%s\t%s\t%s\t%s\t%s\n' "$group" "$point" "$r" "$tolerance" "$text" >> $out
}
ed50=$(projinfo EPSG:23031 -o WKT1_ESRI -q --single-line)
jordan=$(projinfo ESRI:102158 -o WKT1_ESRI -q --single-line)
row ed50_jordan "2.5 41.5" 0.001 "$ed50"
row ed50_jordan "37.095 31.28" 0.001 "$jordan"
rd=$(projinfo EPSG:28992 -o WKT1_GDAL -q --single-line)
row rd_scale "5.4 52.1" 0.001 "$rd" EPSG:4289
row rd_scale "5.4 52.1" 0.001 "$(echo "$rd" | sed 's/"scale_factor",0.9999079/"scale_factor",0.5/')" EPSG:4289
row rd_scale "5.4 52.1" 0.001 "$(echo "$rd" | sed 's/"scale_factor",0.9999079/"scale_factor",0/')" EPSG:4289
tm() {
    echo "PROJCS[\"TM k=$1\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_factor\",$1],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]"
}
unit=$(echo "9.5 45" | cs2cs -f %.4f "$(geogcs "$(tm 1)")" "$(tm 1)" | awk '{print $1, $2}')
echo "# k = 1: echo \"9.5 45\" | cs2cs -f %.4f <GEOGCS> <text> -> $unit" >> $out
for k in 1e-10 1e-300; do
    r=$(echo "$unit" | awk -v k=$k '{printf "%.10f %.10f", 500000 + k * ($1 - 500000), k * $2}')
    echo "# k = $k: the k = 1 offsets times k -> $r" >> $out
    printf '%s\t%s\t%s\t%s\t%s\n' tiny_scale "9.5 45" "$r" 0.00001 "$(tm $k)" >> $out
done
# Cape / UTM zone 34S, and the same text with WGS 84's figures in its SPHEROID under the kept
# AUTHORITY nodes, from WGS 84: the points lie on each text's own ellipsoid through Cape to WGS 84.
shifted_row() {
    group=$1; point=$2; tolerance=$3; text=$4; code=$5
    input=$(echo "$point" | awk '{print $2, $1}')
    r=$(echo "$input" | cs2cs -f %.4f "EPSG:$code" "$text" | awk '{print $1, $2}')
    echo "# $group: echo \"$input\" | cs2cs -f %.4f EPSG:$code <text> -> $r" >> $out
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$group" "$point" "$r" "$tolerance" "$text" "$code" >> $out
}
cape=$(projinfo EPSG:22234 -o WKT1_GDAL -q --single-line)
shifted_row cape_spheroid "21.994522 -22.438011" 0.001 "$cape" 4326
shifted_row cape_spheroid "21.994522 -22.438011" 0.001 \
    "$(echo "$cape" | sed 's/SPHEROID\["Clarke 1880 (Arc)",6378249.145,293.4663077/SPHEROID["WGS 84",6378137,298.257223563/')" 4326
