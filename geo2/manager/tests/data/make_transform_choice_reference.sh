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
# EPSG:1134 ED50 to WGS 84 (2), then EPSG:1618 MGI to WGS 84 (3) in reverse, Austria Lambert.
h1618="+proj=helmert +x=577.326 +y=90.129 +z=463.919 +rx=5.137 +ry=1.474 +rz=5.297 +s=2.4232 +convention=position_vector"
run 4230_31287 "+proj=pipeline $deg +step +proj=push +v_3 +step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-96 +z=-120 +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 +step +proj=push +v_3 +step +proj=cart +ellps=WGS84 +step +inv $h1618 +step +inv +proj=cart +ellps=bessel +step +proj=pop +v_3 +step +proj=lcc +lat_0=47.5 +lon_0=13.3333333333333 +lat_1=49 +lat_2=46 +x_0=400000 +y_0=400000 +ellps=bessel" \
    "15 47.5" "11.4 47.27" "16.37 48.21"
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
