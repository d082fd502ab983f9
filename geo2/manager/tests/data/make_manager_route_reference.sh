#!/bin/sh
# Writes manager_route_reference.txt: CRS pairs on the route over the two
# coordinate managers (and one on the EPSG path beside it), each point moved
# by PROJ's cct (PROJ 9.1.1) along the operations the route applies: the
# transformation each end is completed with to WGS 84, in reverse for the
# target, the height left at 0 between the two (as the route keeps a 2D
# point's own height), the prime meridian and the projections. Each
# transformation's steps are PROJ's own, `projinfo -k operation EPSG:<code>
# -o PROJ` (axis swaps dropped: lon lat in and out). Then pairs whose steps
# to WGS 84 cancel or change nothing, along the pipeline PROJ gives the pair
# (`projinfo -s EPSG:<source> -t EPSG:<target> -o PROJ`), and pairs on one
# datum name whose steps do not cancel, along both ends' transformations.
# Line format: case<TAB>x y z -> x' y' z'
set -eu
out=manager_route_reference.txt
echo "# cct -d 10 over the pipelines below (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,))" > $out
run() {
    name=$1; pipeline=$2; shift 2
    echo "# $name: $pipeline" >> $out
    for p in "$@"; do
        r=$(echo "$p 0" | cct -d 10 $pipeline | awk '{print $1, $2, $3}')
        printf '%s\t%s 0 -> %s\n' "$name" "$p" "$r" >> $out
    done
}
# The geocentric steps of a transformation, and of its reverse.
steps() {
    # A transformation of nothing (both ends one datum in PROJ's view) is no step.
    projinfo -k operation EPSG:$1 -o PROJ -q --single-line |
        sed -e 's/^+proj=pipeline //' -e 's/^+proj=noop$//' -e 's/+step +proj=axisswap +order=2,1//g' \
            -e 's/+step +proj=unitconvert +xy_in=deg +xy_out=rad//' -e 's/+step +proj=unitconvert +xy_in=rad +xy_out=deg//' \
            -e 's/  */ /g' -e 's/ *$//'
}
# The reverse of a geocentric Helmert's steps: the ellipsoids exchanged and the Helmert inverted;
# nothing for a transformation PROJ runs as a no-operation.
reverse() {
    s=$(steps $1)
    [ -n "$s" ] || return 0
    from=$(echo "$s" | sed 's/.*+step +proj=cart +ellps=\([^ ]*\) .*/\1/')
    to=$(echo "$s" | sed 's/.*+step +inv +proj=cart +ellps=\([^ ]*\) .*/\1/')
    helmert=$(echo "$s" | sed 's/.*+proj=cart +ellps=[^ ]* +step \(.*\) +step +inv +proj=cart.*/\1/')
    echo "+step +proj=push +v_3 +step +proj=cart +ellps=$to +step +inv $helmert +step +inv +proj=cart +ellps=$from +step +proj=pop +v_3"
}
deg="+step +proj=unitconvert +xy_in=deg +xy_out=rad"
todeg="+step +proj=unitconvert +xy_in=rad +xy_out=deg"
lambert2="+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=clrk80ign +pm=paris"
lambert93="+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80"
at() { echo "$1 $2 0" | cct -d 4 +proj=pipeline $deg +step $3 | awk '{print $1, $2}'; }
# NTF (Paris) Lambert zone II to RGF93 Lambert-93: NTF to WGS 84 (1), 1193 (the NTv2 grid of
# RGF93 to NTF (2), rgf93_ntf.gsb, is not installed under that name), then RGF93 to WGS 84 (1),
# 1671, in reverse.
run 27572_2154 "+proj=pipeline +step +inv $lambert2 $(steps 1193) $(reverse 1671) +step $lambert93" \
    "$(at 2.35 48.85 "$lambert2")" "$(at -1.55 47.22 "$lambert2")" "$(at 5.37 43.3 "$lambert2")"
run 2154_27572 "+proj=pipeline +step +inv $lambert93 $(steps 1671) $(reverse 1193) +step $lambert2" \
    "$(at 2.35 48.85 "$lambert93")" "$(at 7.75 48.58 "$lambert93")"
# BD72 to NTF (Paris) Lambert zone II: BD72 is completed with BD72 to WGS 84 (1), 1609, whose
# points take BD72 to WGS 84 (3), 15929, as cs2cs takes it; then 1193 in reverse.
run 4313_27572 "+proj=pipeline $deg $(steps 15929) $(reverse 1193) +step $lambert2" \
    "4.35 50.85" "5.57 50.63" "3.72 51.05"
# Amersfoort to ETRS89: the EPSG path's choice is Amersfoort to ETRS89 (2), 1066, a
# Molodensky-Badekas, whose points take Amersfoort to ETRS89 (6), 4831, as cs2cs takes the
# newest; over the managers Amersfoort to WGS 84 (4), 4833, the same shift within 0.3 mm.
run 4289_4258_epsg "+proj=pipeline $deg $(steps 4831) $todeg" \
    "5.5 52.0" "4.9 52.37" "6.57 53.22"
run 4289_4258_managers "+proj=pipeline $deg $(steps 4833) $todeg" \
    "5.5 52.0" "4.9 52.37" "6.57 53.22"
# Luxembourg 1930 to WGS 84 over the managers: completed with Luxembourg 1930 to WGS 84 (2),
# 1079, a Molodensky-Badekas; the points take LUREF to WGS 84 (4), 5484, as cs2cs takes it.
run 4181_4326_managers "+proj=pipeline $deg $(steps 5484) $todeg" \
    "6.13 49.61" "5.95 49.95" "6.35 49.5"
# Where the transformation an end is completed with does not hold the area of interest, each point
# takes the candidate cs2cs takes: of the candidates in PROJ's order whose areas hold it, the first,
# unless a later one is more accurate (or as accurate and inside it) and not offshore only; on the
# source base for the source, on WGS 84 for the target. Beside each case, as a comment, cs2cs -d 4 on the same points:
# PROJ's own choice of operation, which may be another candidate.
proj_choice() {
    crs=$1; shift
    for p in "$@"; do
        echo "# cs2cs $crs at $p: $(echo "$p" | cs2cs -d 4 $crs | tr '\t' ' ')" >> $out
    done
}
utm17_nad27="+proj=utm +zone=17 +ellps=clrk66"
utm17_nad83="+proj=utm +zone=17 +ellps=GRS80"
# NAD27 / UTM 17N to NAD83 / UTM 17N (no NADCON grid installed): NAD27 is completed with NAD27 to
# WGS 84 (13), 1182, of Canada's north, and NAD83 with NAD83 to WGS 84 (1), 1188, a no-operation in
# PROJ. The points: 1173 (CONUS), 1182 itself (Hudson Bay), 15978 (Cuba's area, over the Bahamas),
# 1181 (eastern Canada), 1173 on Florida's west coast (the box of 15852, the Gulf's offshore area,
# holds it, but an area offshore only never takes a point from one before it), and 1173 again
# 0.0002 degrees west of 1181's area, where the point's position on WGS 84 lies inside it.
for c in "1173 -81 35" "1182 -82 60" "15978 -79 25" "1181 -79 45" "1173 -82 28 _gulf" "1173 -79.8502 45 _edge"; do
    set -- $c
    xy=$(at $2 $3 "$utm17_nad27")
    run 26717_26917_$1${4:-} "+proj=pipeline +step +inv $utm17_nad27 $(steps $1) $(reverse 1188) +step $utm17_nad83" "$xy"
    proj_choice "EPSG:26717 EPSG:26917" "$xy"
done
# The other way, NAD27 the target: the point on WGS 84 finds the candidate, run in reverse.
for c in "1173 -81 35" "1182 -82 60" "1181 -79 45"; do
    set -- $c
    xy=$(at $2 $3 "$utm17_nad83")
    run 26917_26717_$1 "+proj=pipeline +step +inv $utm17_nad83 $(steps 1188) $(reverse $1) +step $utm17_nad27" "$xy"
    proj_choice "EPSG:26917 EPSG:26717" "$xy"
done
# ED50 / UTM 31N to WGS 84 / UTM 31N: ED50 is completed with ED50 to WGS 84 (23), 1612 (Norway
# offshore north of 62N). The points: 1134 (North Sea; 1311's area there is offshore only), 1275
# (France), 1139 (ED50 to WGS 84 (7), Norway's north), 1633 (Spain).
utm31_ed50="+proj=utm +zone=31 +ellps=intl"
utm31_wgs84="+proj=utm +zone=31 +ellps=WGS84"
for c in "1134 4.8 56.8" "1275 2 47" "1139 5 70" "1633 1.5 41.5"; do
    set -- $c
    xy=$(at $2 $3 "$utm31_ed50")
    run 23031_32631_$1 "+proj=pipeline +step +inv $utm31_ed50 $(steps $1) +step $utm31_wgs84" "$xy"
    proj_choice "EPSG:23031 EPSG:32631" "$xy"
done
gk3="+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 +ellps=bessel"
gk4="+proj=tmerc +lat_0=0 +lon_0=12 +k=1 +x_0=4500000 +y_0=0 +ellps=bessel"
utm32_grs80="+proj=utm +zone=32 +ellps=GRS80"
utm32_wgs84="+proj=utm +zone=32 +ellps=WGS84"
# DHDN / 3-degree Gauss-Kruger zones 3 and 4, both ends completed with the
# BETA2007 grid: PROJ runs the two projections only.
run 31467_31468 "+proj=pipeline +step +inv $gk3 +step $gk4" \
    "$(at 9.5 50.0 "$gk3")" "$(at 8.0 48.5 "$gk3")" "$(at 10.5 53.5 "$gk3")"
run 31468_31467 "+proj=pipeline +step +inv $gk4 +step $gk3" \
    "$(at 12.5 51.0 "$gk4")" "$(at 11.0 48.2 "$gk4")" "$(at 13.4 52.5 "$gk4")"
# ETRS89 to WGS 84 (1), 1149, a geocentric translation of zero between GRS 1980
# and WGS 84: PROJ runs no operation.
run 4258_4326 "+proj=noop" "10.0 50.0" "-8.5 40.2" "25.3 65.1"
run 25832_32632 "+proj=pipeline +step +inv $utm32_grs80 +step $utm32_wgs84" \
    "$(at 9.5 50.0 "$utm32_grs80")" "$(at 6.2 47.8 "$utm32_grs80")" "$(at 11.0 54.2 "$utm32_grs80")"
# A geographic CRS on the International 1924 ellipsoid with a zero TOWGS84 to
# WGS 84: the ellipsoids differ, and PROJ changes ellipsoid through
# geocentric coordinates.
run intl_zero_4326 "+proj=pipeline $deg +step +proj=push +v_3 +step +proj=cart +ellps=intl +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 $todeg" \
    "10.0 50.0" "-3.7 40.4" "24.9 60.2"
# The two zones on one datum name, each end with a TOWGS84 of its own: the
# translations of DHDN to WGS 84 (2), 1777, and of DHDN to WGS 84 (1), 1673
# (translations only: the rotations' second-order terms differ between
# Helmert implementations by about 1 mm): both shifts apply, the second in
# reverse.
t1777="+proj=helmert +x=598.1 +y=73.7 +z=418.2"
t1673="+proj=helmert +x=582 +y=105 +z=414"
run gk3_gk4_translations "+proj=pipeline +step +inv $gk3 +step +proj=push +v_3 +step +proj=cart +ellps=bessel +step $t1777 +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 +step +proj=push +v_3 +step +proj=cart +ellps=WGS84 +step +inv $t1673 +step +inv +proj=cart +ellps=bessel +step +proj=pop +v_3 +step $gk4" \
    "$(at 9.5 50.0 "$gk3")" "$(at 8.0 48.5 "$gk3")"
# The same zone with the first translations to ETRS89 / UTM zone 32N: ETRS89 to
# WGS 84 (1) is then the partner of a real shift and changes ellipsoid through
# geocentric coordinates, as PROJ concatenates it (projinfo -s EPSG:4277 -t
# EPSG:4258 ends OSGB36 to WGS 84 (6) + Inverse of ETRS89 to WGS 84 (1) with
# +inv +proj=cart +ellps=GRS80).
run gk3_translations_25832 "+proj=pipeline +step +inv $gk3 +step +proj=push +v_3 +step +proj=cart +ellps=bessel +step $t1777 +step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 +step +proj=push +v_3 +step +proj=cart +ellps=WGS84 +step +inv +proj=cart +ellps=GRS80 +step +proj=pop +v_3 +step $utm32_grs80" \
    "$(at 9.5 50.0 "$gk3")" "$(at 8.0 48.5 "$gk3")"
# DHDN / 3-degree Gauss-Kruger zone 3 to ETRS89 / UTM zone 32N: beside the
# BETA2007 grid (DHDN to WGS 84 (4), 15949, the grid of DHDN to ETRS89 (8),
# 15948) the zero shift stays no change, as PROJ runs the grid to ETRS89
# itself (projinfo -s EPSG:31467 -t EPSG:25832); the last point lies in the
# area of the Helmert 1780 too.
run 31467_25832 "+proj=pipeline +step +inv $gk3 +step +proj=hgridshift +grids=BETA2007.gsb +step $utm32_grs80" \
    "$(at 9.5 50.0 "$gk3")" "$(at 8.0 48.5 "$gk3")" "3665861.953671 5932563.380648"
