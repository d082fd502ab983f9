#!/bin/sh
# Writes transform_search_reference.txt: CRS pairs whose transformation
# search the CRS transform tests check against PROJ's own choice of
# operation, each point moved by PROJ 9.1's cs2cs (or cct, on the pipeline
# of one named operation, given beside the case): a time-dependent
# transformation at the point's epoch, the concatenated Kertau path, two
# projected CRS on one datum (no datum step), the zero shift at the source
# end beside a Helmert at the other, and a point outside the area of use of
# every candidate (the operation the project applies there, PROJ's own
# ballpark result as a comment).
# Line format: case<TAB>x y z -> x' y' z' (longitude first where geographic).
set -eu
out=transform_search_reference.txt
echo "# cs2cs -d 10 / cct -d 10 (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,))" > $out
# cs2cs between two CRSs; $3 "geo" when the source is geographic (lat lon in), $4 the same
# for the target; the points as x y [z [t]] with longitude first.
run() {
    name=$1; from=$2; to=$3; in_geo=$4; out_geo=$5; shift 5
    flags="-d 10"
    [ "$in_geo" = geo ] && flags="$flags -r"
    [ "$out_geo" = geo ] && flags="$flags -s"
    echo "# $name: cs2cs $flags $from $to" >> $out
    for p in "$@"; do
        set -- $p
        z=${3:-0}
        r=$(echo "$p" | cs2cs $flags "$from" "$to" | awk '{print $1, $2, $3}')
        printf '%s\t%s %s %s -> %s\n' "$name" "$1" "$2" "$z" "$r" >> $out
    done
}
cct_run() {
    name=$1; pipeline=$2; shift 2
    echo "# $name: cct -d 10 $pipeline" >> $out
    for p in "$@"; do
        r=$(echo "$p 0" | cct -d 10 $pipeline | awk '{print $1, $2, $3}')
        printf '%s\t%s 0 -> %s\n' "$name" "$p" "$r" >> $out
    done
}
# GDA2020 to ITRF2014: EPSG:8049 (ITRF2014 to GDA2020 (1), a time-dependent coordinate frame
# rotation) in reverse, at the epoch of each point (the fourth value), one case per epoch.
for t in 2020.0 2026.0 2031.5; do
    run "7843_7912_$t" EPSG:7843 EPSG:7912 geo geo "151.2077 -33.8623 0 $t" "115.8605 -31.9505 20 $t" "147.3272 -42.8821 0 $t"
    run "7912_7843_$t" EPSG:7912 EPSG:7843 geo geo "151.2077 -33.8623 0 $t" "115.8605 -31.9505 20 $t"
done
# WGS 84 and Kertau (RSO): PROJ's path is the dataset's concatenated operation EPSG:8659, Kertau (RSO)
# to Kertau 1968 (1), 15896, then Kertau 1968 to WGS 84 (1), 1158
# (projinfo -s EPSG:4326 -t EPSG:3168 --spatial-test intersects).
run 4326_3168 EPSG:4326 EPSG:3168 geo proj "102.077496045 2.87308746" "101.6869 3.1390" "103.3260 3.8077"
run 3168_4326 EPSG:3168 EPSG:4326 proj geo "453623.9874 317888.2504" "411000.0 350000.0"
run 4751_4326 EPSG:4751 EPSG:4326 geo geo "102.077496045 2.87308746" "100.3327 5.4164"
# Two projected CRS on one datum: the inverse of one projection and the other, no datum step
# (projinfo -s EPSG:23031 -t EPSG:23035 -o PROJ).
run 23031_23035 EPSG:23031 EPSG:23035 proj proj "500000 5000000" "1358000 5560000"
run 23035_23031 EPSG:23035 EPSG:23031 proj proj "-1384887.9000711730 5288340.7367839506" "-358000 5560000"
run 23029_23033 EPSG:23029 EPSG:23033 proj proj "500000 4300000" "1540000 4480000"
run 23033_23029 EPSG:23033 EPSG:23029 proj proj "-1594519.3847704581 4584461.5980483703" "-540000 4480000"
run 26710_26718 EPSG:26710 EPSG:26718 proj proj "500000 5000000" "2510000 4640000"
run 26718_26710 EPSG:26718 EPSG:26710 proj proj "-3216484.6621845430 6249263.5242193080" "-1510000 4640000"
# ETRS89 / UTM zone 32N to a Gauss-Kruger zone on Bessel 1841 with TOWGS84[598.1,73.7,418.2,0,0,0,0]
# (gk3.wkt): PROJ starts the Helmert from the GRS 1980 position taken as WGS 84, no ellipsoid change
# at the zero shift (projinfo -s EPSG:25832 -t "$(cat gk3.wkt)" -o PROJ).
run 25832_gk3 EPSG:25832 "$(cat gk3.wkt)" proj proj "535808.2918569102 5538623.4839266976" "426116.9366667132 5372250.4521714244"
# Points that no candidate's area of use holds: the build's choice moves them, on the operation of
# that transformation (projinfo -k operation EPSG:<code> -o PROJ) between the two projections; PROJ
# itself has no operation there and gives its ballpark result (cs2cs, as a comment).
# PSAD56 to UTM zone 22S: EPSG:1811 (PSAD56 to WGS 84 (12), Brazil's Amazon cone shelf) 15 degrees south.
cct_run 4248_32722_1811 "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=push +v_3 +step +proj=cart +ellps=intl +step +proj=helmert +x=-291.87 +y=106.37 +z=-364.52 +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 +step +proj=utm +zone=22 +south +ellps=WGS84" \
    "-50.115286611 -16.200904692"
echo "# cs2cs -d 4 EPSG:4248 EPSG:32722 at -16.200904692 -50.115286611: $(echo '-16.200904692 -50.115286611' | cs2cs -d 4 EPSG:4248 EPSG:32722 | tr '\t' ' ')" >> $out
# ED50 / UTM zone 33N to ETRS89 / LCC Europe in Czechia: EPSG:1588 (ED50 to ETRS89 (1), Norway offshore
# north of 65N).
cct_run 23033_3034_1588 "+proj=pipeline +step +inv +proj=utm +zone=33 +ellps=intl +step +proj=push +v_3 +step +proj=cart +ellps=intl +step +proj=helmert +x=-116.641 +y=-56.931 +z=-110.559 +rx=0.892507816631186 +ry=0.920766095087038 +rz=-0.916640798962096 +s=-3.52 +convention=position_vector +step +inv +proj=cart +ellps=GRS80 +step +proj=pop +v_3 +step +proj=lcc +lat_0=52 +lon_0=10 +lat_1=35 +lat_2=65 +x_0=4000000 +y_0=2800000 +ellps=GRS80" \
    "500070.1839 5538826.0547"
echo "# cs2cs -d 4 EPSG:23033 EPSG:3034 at 500070.1839 5538826.0547: $(echo '500070.1839 5538826.0547' | cs2cs -d 4 EPSG:23033 EPSG:3034 | tr '\t' ' ')" >> $out
# DHDN to ETRS89 by BETA2007 (EPSG:15948, proj-data's BETA2007.gsb): a point outside the grid, which
# the best parametric transformation EPSG:1776 (DHDN to ETRS89 (2)) moves, and a point the grid
# holds outside its area of use (Germany onshore).
cct_run 4314_4258_1776 "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=push +v_3 +step +proj=cart +ellps=bessel +step +proj=helmert +x=598.1 +y=73.7 +z=418.2 +rx=0.202 +ry=0.045 +rz=-2.455 +s=6.7 +convention=position_vector +step +inv +proj=cart +ellps=GRS80 +step +proj=pop +v_3 +step +proj=unitconvert +xy_in=rad +xy_out=deg" \
    "100 10"
cct_run 4314_4258_15948 "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=hgridshift +grids=BETA2007.gsb +step +proj=unitconvert +xy_in=rad +xy_out=deg" \
    "15.4 51"
