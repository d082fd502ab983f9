#!/bin/sh
# Writes transform_choice_reference.txt: the CRS pairs whose choice of
# transformation the CRS transform tests check, each point moved by PROJ's
# cct (PROJ 9.1.1) along the pipeline of the operation the transform must
# choose, written out below from `projinfo -k operation EPSG:<code> -o PROJ`
# (axis swaps dropped: lon lat in and out). The proj-data grid is named by
# the file Debian's proj-data installs.
# Line format: case<TAB>x y z -> x' y' z'
set -eu
out=transform_choice_reference.txt
grids=${PROJ_DATA:-/usr/share/proj}
echo "# cct -d 10 over the pipelines below (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,))" > $out
run() {
    name=$1; pipeline=$2; shift 2
    echo "# $name: $pipeline" >> $out
    for p in "$@"; do
        r=$(echo "$p 0" | PROJ_DATA=$grids cct -d 10 $pipeline | awk '{print $1, $2, $3}')
        printf '%s\t%s 0 -> %s\n' "$name" "$p" "$r" >> $out
    done
}
deg="+step +proj=unitconvert +xy_in=deg +xy_out=rad"
todeg="+step +proj=unitconvert +xy_in=rad +xy_out=deg"
# EPSG:1669 AGD84 to WGS 84 (7), in reverse: WGS 84 to AGD84.
h1669="+proj=helmert +x=-117.763 +y=-51.51 +z=139.061 +rx=-0.292 +ry=-0.443 +rz=-0.277 +s=-0.191 +convention=coordinate_frame"
run 4326_4203 "+proj=pipeline $deg +step +proj=push +v_3 +step +proj=cart +ellps=WGS84 +step +inv $h1669 +step +inv +proj=cart +ellps=aust_SA +step +proj=pop +v_3 $todeg" \
    "147.622473123 -26.33102518" "120.5 -30.25" "151.2 -33.87"
# NTF to NTF (Paris) Lambert zone II: the Paris meridian and the projection, no datum shift.
run 4275_27572 "+proj=pipeline $deg +step +proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=clrk80ign +pm=paris" \
    "2.35 48.85" "-1.55 47.22" "5.37 43.3"
# EPSG:1134 ED50 to WGS 84 (2), then EPSG:1618 MGI to WGS 84 (3) in reverse, Austria Lambert; at
# 15E 47.5N MGI to WGS 84 (8), EPSG:1194, takes the point from 1618, as cs2cs takes it (more
# accurate, its area inside).
h1618="+proj=helmert +x=577.326 +y=90.129 +z=463.919 +rx=5.137 +ry=1.474 +rz=5.297 +s=2.4232 +convention=position_vector"
h1194="+proj=helmert +x=601.705 +y=84.263 +z=485.227 +rx=-4.7354 +ry=-1.3145 +rz=-5.393 +s=-2.3887 +convention=coordinate_frame"
austria() {
    echo "+proj=pipeline $deg +step +proj=push +v_3 +step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-96 +z=-120 +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 +step +proj=push +v_3 +step +proj=cart +ellps=WGS84 +step +inv $1 +step +inv +proj=cart +ellps=bessel +step +proj=pop +v_3 +step +proj=lcc +lat_0=47.5 +lon_0=13.3333333333333 +lat_1=49 +lat_2=46 +x_0=400000 +y_0=400000 +ellps=bessel"
}
run 4230_31287 "$(austria "$h1194")" "15 47.5"
run 4230_31287 "$(austria "$h1618")" "11.4 47.27" "16.37 48.21"
for p in "47.5 15" "47.27 11.4" "48.21 16.37"; do
    echo "# cs2cs EPSG:4230 EPSG:31287 at $p: $(echo "$p" | cs2cs -d 4 EPSG:4230 EPSG:31287 | tr '\t' ' ')" >> $out
done
# EPSG:1812 Indian 1975 to WGS 84 (4), UTM zone 47N.
run 4240_32647 "+proj=pipeline $deg +step +proj=push +v_3 +step +proj=cart +ellps=evrst30 +step +proj=helmert +x=293 +y=836 +z=318 +rx=0.5 +ry=1.6 +rz=-2.8 +s=2.1 +convention=position_vector +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 +step +proj=utm +zone=47 +ellps=WGS84" \
    "99.9069 17.7084" "100.5 13.75" "98.98 18.79"
# EPSG:1568 NZGD49 to NZGD2000 (3), the NTv2 grid.
run 4272_4167 "+proj=pipeline $deg +step +proj=hgridshift +grids=nzgd2kgrid0005.gsb $todeg" \
    "174.76 -36.85" "174.78 -41.29" "172.64 -43.53"
# NZGD49 / New Zealand Map Grid to NZGD2000 / NZTM 2000 over the same grid.
nzmg="+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl"
run 27200_2193 "+proj=pipeline +step +inv $nzmg +step +proj=hgridshift +grids=nzgd2kgrid0005.gsb +step +proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996 +x_0=1600000 +y_0=10000000 +ellps=GRS80" \
    "$(echo '174.76 -36.85 0' | cct -d 4 +proj=pipeline $deg +step $nzmg | awk '{print $1, $2}')" \
    "$(echo '172.64 -43.53 0' | cct -d 4 +proj=pipeline $deg +step $nzmg | awk '{print $1, $2}')"
# The other way: NZGD2000 to NZGD49 over the same grid backward (EPSG:1568 in reverse).
run 4167_4272 "+proj=pipeline $deg +step +inv +proj=hgridshift +grids=nzgd2kgrid0005.gsb $todeg" \
    "174.7601916467 -36.8481966907" "172.6401306435 -43.5283272987"
run 2193_27200 "+proj=pipeline +step +inv +proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996 +x_0=1600000 +y_0=10000000 +ellps=GRS80 +step +inv +proj=hgridshift +grids=nzgd2kgrid0005.gsb +step $nzmg" \
    "1756932.7197 5920521.5720" "1570920.1988 5180449.7405"
# CH1903+ to NTF (Paris) Lambert Centre France over the managers: EPSG:1676, then EPSG:1193 in
# reverse (both geocentric translations), the Paris meridian and the projection.
run 4150_27562 "+proj=pipeline $deg +step +proj=push +v_3 +step +proj=cart +ellps=bessel +step +proj=helmert +x=674.374 +y=15.056 +z=405.346 +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 +step +proj=push +v_3 +step +proj=cart +ellps=WGS84 +step +inv +proj=helmert +x=-168 +y=-60 +z=320 +step +inv +proj=cart +ellps=clrk80ign +step +proj=pop +v_3 +step +proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=200000 +ellps=clrk80ign +pm=paris" \
    "6.15 46.2" "7.45 46.95"
# Where the chosen transformation's area does not hold the area of interest, each point takes the
# first candidate of the search (best first) whose area holds it. The pipelines are PROJ's own for
# each operation, `projinfo -k operation EPSG:<code> -o PROJ`, axis swaps dropped. Beside each case,
# as a comment, cs2cs -d 10 on the same points: PROJ's own choice of operation (lat lon order for
# geographic CRS), which may be another candidate.
op_steps() {
    projinfo -k operation EPSG:$1 -o PROJ -q --single-line |
        sed -e 's/^+proj=pipeline //' -e 's/+step +proj=axisswap +order=2,1//g' -e 's/  */ /g' -e 's/ *$//'
}
proj_choice() {
    crs=$1; shift
    for p in "$@"; do
        echo "# cs2cs $crs at $p: $(echo "$p" | cs2cs -d 10 $crs | tr '\t' ' ')" >> $out
    done
}
swap() { echo "$2 $1"; }
# ED50 to WGS 84: the build's choice is 1612 (Norway offshore north of 62N) for ED50's whole area.
run 4230_4326_1134 "+proj=pipeline $(op_steps 1134)" "15 47.5" "16.37 48.21"
proj_choice "EPSG:4230 EPSG:4326" "$(swap 15 47.5)" "$(swap 16.37 48.21)"
run 4230_4326_1612 "+proj=pipeline $(op_steps 1612)" "20 71.5" "30 75"
proj_choice "EPSG:4230 EPSG:4326" "$(swap 20 71.5)" "$(swap 30 75)"
run 4230_4326_1311 "+proj=pipeline $(op_steps 1311)" "-10 50"
proj_choice "EPSG:4230 EPSG:4326" "$(swap -10 50)"
# ED50 / UTM 32N to ETRS89 / UTM 32N: the build's choice is 1588 (Norway offshore north of 65N).
# At 9E 60N (Norway onshore) no candidate's area holds the point: the build's choice applies (PROJ
# falls back to its ballpark, no shift).
utm32() { echo "$1 $2 0" | cct -d 4 +proj=pipeline $deg +step +proj=utm +zone=32 +ellps=intl | awk '{print $1, $2}'; }
ed50_utm32_to_etrs89="+step +inv +proj=utm +zone=32 +ellps=intl $todeg"
etrs89_utm32="$deg +step +proj=utm +zone=32 +ellps=GRS80"
for c in "1650 9 50" "1626 9 56" "1588 9 60"; do
    set -- $c
    run 23032_25832_$1 "+proj=pipeline $ed50_utm32_to_etrs89 $(op_steps $1) $etrs89_utm32" "$(utm32 $2 $3)"
    proj_choice "EPSG:23032 EPSG:25832" "$(utm32 $2 $3)"
done
# NAD27 to WGS 84: the build's choice is 1172 (Canada); the NADCON grids are not installed.
run 4267_4326_1175 "+proj=pipeline $(op_steps 1175)" "-100 40"
run 4267_4326_1173 "+proj=pipeline $(op_steps 1173)" "-80 35"
proj_choice "EPSG:4267 EPSG:4326" "$(swap -100 40)" "$(swap -80 35)"
# PSAD56 and SAD69 to WGS 84 in Peru: the builds choose 1201 (South America) and 1877 (Brazil).
run 4248_4326_1208 "+proj=pipeline $(op_steps 1208)" "-76 -10"
proj_choice "EPSG:4248 EPSG:4326" "$(swap -76 -10)"
run 4618_4326_1874 "+proj=pipeline $(op_steps 1874)" "-76 -10"
proj_choice "EPSG:4618 EPSG:4326" "$(swap -76 -10)"
