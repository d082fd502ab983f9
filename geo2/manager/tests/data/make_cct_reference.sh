#!/bin/sh
# Writes cct_reference.txt: points moved by PROJ's cct (PROJ 9.1.1) along the
# pipelines of the operations the CRS transform tests use. Each pipeline is
# the inverse source projection, the operation's own pipeline as
# `projinfo -k operation EPSG:<code> -o PROJ` prints it (without its axis
# swaps and degree conversions), and the target projection.
# Line format: case<TAB>x y z -> x' y' z'
set -eu
out=cct_reference.txt
grids=${PROJ_DATA:-/usr/share/proj}
echo "# cct -d 9 over the pipelines below (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,))" > $out
run() {
    name=$1; pipeline=$2; shift 2
    echo "# $name: $pipeline" >> $out
    for p in "$@"; do
        r=$(echo "$p 0" | PROJ_DATA=$grids cct -d 9 $pipeline | awk '{print $1, $2, $3}')
        printf '%s\t%s -> %s\n' "$name" "$p" "$r" >> $out
    done
}
ed50_utm="+proj=utm +zone=31 +ellps=intl"
wgs_utm="+proj=utm +zone=31 +ellps=WGS84"
helmert() { echo "+step +proj=push +v_3 +step +proj=cart +ellps=$1 +step +proj=helmert $2 +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3"; }
run 1612 "+proj=pipeline +step +inv $ed50_utm $(helmert intl '+x=-116.641 +y=-56.931 +z=-110.559 +rx=0.893 +ry=0.921 +rz=-0.917 +s=-3.52 +convention=position_vector') +step $wgs_utm" \
    "500000 5000000 0" "420000 4600000 0" "610000 6300000 0" "350000 5500000 0"
run 1311 "+proj=pipeline +step +inv $ed50_utm $(helmert intl '+x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 +convention=position_vector') +step $wgs_utm" \
    "500000 5000000 0" "420000 4600000 0" "610000 6300000 0" "350000 5500000 0"
# ED50 / UTM 31N to WGS 84 / UTM 31N as built: the choice for the zone, 1612 (Norway offshore north
# of 62N), holds none of these points; each takes the candidate cs2cs takes there (cs2cs -d 9
# EPSG:23031 EPSG:32631, below): 1275, 1633, then 1134 in the North Sea (1311's area is offshore
# only, which never takes a point from one before it) and 1275 in northern France.
h1275=$(helmert intl '+x=-84 +y=-97 +z=-117')
h1633=$(helmert intl '+x=-131 +y=-100.3 +z=-163.4 +rx=-1.244 +ry=-0.02 +rz=-1.144 +s=9.39 +convention=position_vector')
h1134=$(helmert intl '+x=-87 +y=-96 +z=-120')
run 23031_32631 "+proj=pipeline +step +inv $ed50_utm $h1275 +step $wgs_utm" "500000 5000000 0"
run 23031_32631 "+proj=pipeline +step +inv $ed50_utm $h1633 +step $wgs_utm" "420000 4600000 0"
run 23031_32631 "+proj=pipeline +step +inv $ed50_utm $h1134 +step $wgs_utm" "610000 6300000 0"
run 23031_32631 "+proj=pipeline +step +inv $ed50_utm $h1275 +step $wgs_utm" "350000 5500000 0"
for p in "500000 5000000" "420000 4600000" "610000 6300000" "350000 5500000"; do
    echo "# cs2cs EPSG:23031 EPSG:32631 at $p: $(echo "$p" | cs2cs -d 9 EPSG:23031 EPSG:32631 | tr '\t' ' ')" >> $out
done
run 15948 "+proj=pipeline +step +inv +proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 +ellps=bessel +step +proj=hgridshift +grids=BETA2007.gsb +step +proj=utm +zone=32 +ellps=GRS80" \
    "3500000 5500000 0" "3450000 5900000 0" "3600000 5300000 0"
run towgs84_1777 "+proj=pipeline +step +inv +proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 +ellps=bessel +step +proj=push +v_3 +step +proj=cart +ellps=bessel +step +proj=helmert +x=598.1 +y=73.7 +z=418.2 +rx=0.202 +ry=0.045 +rz=-2.455 +s=6.7 +convention=position_vector +step +inv +proj=cart +ellps=GRS80 +step +proj=pop +v_3 +step +proj=utm +zone=32 +ellps=GRS80" \
    "3500000 5500000 0" "3450000 5900000 0"
trinidad="+a=6378293.64520876 +b=6356617.98767984"
run 1296 "+proj=pipeline +step +inv +proj=cass +lat_0=10.4416666666667 +lon_0=-61.3333333333333 +x_0=86501.46392052 +y_0=65379.0134283 $trinidad +to_meter=0.201166195164 +step +proj=push +v_3 +step +proj=cart $trinidad +step +proj=helmert +x=-61.702 +y=284.488 +z=472.052 +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 +step +proj=unitconvert +xy_in=rad +xy_out=deg" \
    "430000 325000 0" "300000 400000 0"
run egm96 "+proj=vgridshift +grids=egm96_15.gtx" "3 50 100" "-70 -30 50" "140 35 0"
