#!/bin/sh
# Writes equidistant_reference.txt: equidistant cylindrical CRS texts with a
# latitude_of_origin (where northings start, PROJ's lat_0) and positions
# projected by PROJ 9.1.1 on the same text:
#     echo "lon lat" | cs2cs -d 4 '<its GEOGCS>' '<the PROJCS>'
# PROJ's eqc is spherical (R = a) whatever the ellipsoid, so on an ellipsoid
# it is the reference only where the northing is the false northing (at the
# latitude of origin), and for ESRI's CRS, which are spherical. The
# ellipsoidal northing away from the origin is the meridian arc from the
# latitude of origin by GeographicLib:
#     echo "lat0 0 lat 0" | GeodSolve -i -p 6   (the distance, negated south)
# (PROJ reads latitude_of_origin only under GDAL's name Equirectangular; under
# Equidistant_Cylindrical it drops it, so the cases use that name.)
# Lines: wkt<TAB>case<TAB>text, and case<TAB>lon lat -> x y
set -eu
out=equidistant_reference.txt
echo "# cs2cs -d 4 (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,)) and GeodSolve -i -p 6 (GeographicLib); see make_equidistant_reference.sh" > $out
wgs84='GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]'
sphere='GEOGCS["Sphere",DATUM["Sphere_6400",SPHEROID["Sphere_6400",6400000,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]'
parameters() { # standard parallel (or -), latitude of origin, false easting, false northing
    if [ "$1" != - ]; then printf 'PARAMETER["standard_parallel_1",%s],' "$1"; fi
    printf 'PARAMETER["latitude_of_origin",%s],PARAMETER["central_meridian",0],PARAMETER["false_easting",%s],PARAMETER["false_northing",%s]' "$2" "$3" "$4"
}
projcs() { # geogcs, method, parameters, trailing authority
    printf 'PROJCS["eqc",%s,PROJECTION["%s"],%s,UNIT["metre",1]%s]' "$1" "$2" "$3" "$4"
}
cs2cs_case() { # case, geogcs, projcs, points...
    name=$1; geog=$2; proj=$3; shift 3
    printf 'wkt\t%s\t%s\n' "$name" "$proj" >> $out
    for p in "$@"; do
        r=$(echo "$p" | cs2cs -d 4 "$geog" "$proj" | awk '{print $1, $2}')
        printf '%s\t%s -> %s\n' "$name" "$p" "$r" >> $out
    done
}
cs2cs_case sphere_30_45 "$sphere" "$(projcs "$sphere" Equirectangular "$(parameters 30 45 0 0)" '')" \
    "0 45" "10 60" "-20 -10" "179 89"
cs2cs_case sphere_no_parallel "$sphere" "$(projcs "$sphere" Equirectangular "$(parameters - 45 500 1000)" '')" \
    "0 45" "10 60" "-20 -10"
cs2cs_case sphere_south "$sphere" "$(projcs "$sphere" Equirectangular "$(parameters 0 -30 0 200)" '')" \
    "0 -30" "30 0" "-150 -80"
cs2cs_case esri_30_45 "$wgs84" "$(projcs "$wgs84" Equirectangular "$(parameters 30 45 0 0)" ',AUTHORITY["ESRI","54001"]')" \
    "0 45" "10 60" "159.977075 61.689242"
# On WGS 84 only the false northing at the latitude of origin is PROJ's.
cs2cs_case wgs84_30_45 "$wgs84" "$(projcs "$wgs84" Equirectangular "$(parameters 30 45 0 1000)" '')" \
    "0 45"
arc() { # case, lon, lat0, lat, false northing
    d=$(echo "$3 0 $4 0" | GeodSolve -i -p 6 | awk '{print $3}')
    n=$(awk -v d="$d" -v a="$3" -v b="$4" -v f="$5" 'BEGIN { printf "%.6f", (b < a ? -d : d) + f }')
    printf '%s\tnorthing %s %s -> %s\n' "$1" "$2" "$4" "$n" >> $out
}
arc wgs84_30_45 10 45 60 1000
arc wgs84_30_45 -60 45 45 1000
arc wgs84_30_45 -5 45 -10 1000
arc wgs84_30_45 0 45 89 1000
