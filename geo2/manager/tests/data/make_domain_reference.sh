#!/bin/sh
# Writes domain_reference.txt: CRS texts at the edges of their projections'
# domains and the points PROJ gives on them (PROJ 9.1.1).
#   wkt:<case><TAB>the projected CRS, as `projinfo -o WKT1_GDAL --single-line -q "<proj string> +type=crs"`
#                  prints it (the PROJ string is in the comment above)
#   geo:<case><TAB>its geographic CRS, the same way
#   <case><TAB>lon lat 0 -> E N h, from `cs2cs -d 9 "<geo text>" "<wkt text>"`
set -eu
out=domain_reference.txt
echo "# Made by make_domain_reference.sh. cs2cs -d 9 from each case's geographic text to its projected text (PROJ $(projinfo 2>&1 | head -1 | cut -d' ' -f2 | tr -d ,))" > $out
case_of() {
    name=$1; crs=$2; ellps=$3; shift 3
    wkt=$(projinfo -o WKT1_GDAL --single-line -q "$crs +type=crs")
    geo=$(projinfo -o WKT1_GDAL --single-line -q "+proj=longlat $ellps +type=crs")
    echo "# $name: $crs" >> $out
    printf 'wkt:%s\t%s\n' "$name" "$wkt" >> $out
    printf 'geo:%s\t%s\n' "$name" "$geo" >> $out
    for p in "$@"; do
        r=$(echo "$p" | cs2cs -d 9 "$geo" "$wkt" | tr '\t' ' ')
        printf '%s\t%s 0 -> %s\n' "$name" "$p" "$r" >> $out
    done
}
case_of sterea_north_pole "+proj=sterea +ellps=GRS80 +lat_0=90" "+ellps=GRS80" "0 80" "0 0" "45 60" "-30 30"
case_of sterea_south_pole "+proj=sterea +ellps=GRS80 +lat_0=-90" "+ellps=GRS80" "0 -45" "30 -80"
case_of tmerc_far_south "+proj=tmerc +ellps=GRS80" "+ellps=GRS80" "120 -10" "100 -45" "-135 -1" "120 10"
case_of tmerc_far_south_sphere "+proj=tmerc +R=6400000" "+R=6400000" "91 -0.01" "-120 -30"
case_of laea_south_pole "+proj=laea +lat_0=-90 +ellps=GRS80" "+ellps=GRS80" "0 -90" "0 -89.999" "45 -60"
case_of laea_oblique "+proj=laea +lat_0=45 +ellps=GRS80" "+ellps=GRS80" "0 90" "0 89.999" "20 50"
case_of utm_flattening_1_20 "+proj=utm +zone=32 +a=6378137 +rf=20" "+a=6378137 +rf=20" "12 55" "11 -40"
printf 'wkt:world_mercator\t%s\n' "$(projinfo EPSG:3395 -o WKT1_GDAL --single-line -q)" >> $out
# Definitions refused here: refused:<case><TAB>the text, with the first line
# of what `echo 1 1 | cs2cs -d 9 "<its GEOGCS>" "<text>"` says above it. PROJ
# refuses all but the last two, flattenings beyond the accuracy of the
# transverse Mercator series (PROJ's own series, of the sixth order too, is
# 2 mm off GeographicLib's exact TransverseMercatorProj at 1/17).
geogcs() { echo "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",$1,$2]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]"; }
projcs() {
    echo "PROJCS[\"p\",$(geogcs $1 $2),PROJECTION[\"$3\"],$4,UNIT[\"metre\",1]]"
}
utm31='PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0]'
refused() {
    name=$1; a=$2; rf=$3; text=$4
    said=$(echo "1 1" | cs2cs -d 9 "$(geogcs $a $rf)" "$text" 2>&1 | head -1 | tr '\t' ' ')
    echo "# $name: cs2cs says: $said" >> $out
    printf 'refused:%s\t%s\n' "$name" "$text" >> $out
}
refused inverse_flattening_1 6378137 1.0 "$(projcs 6378137 1.0 Transverse_Mercator "$utm31")"
refused negative_inverse_flattening 6378137 -2.414 "$(projcs 6378137 -2.414 Mercator_1SP 'PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0]')"
refused laea_centre_91 6378137 298.257222101 "$(projcs 6378137 298.257222101 Lambert_Azimuthal_Equal_Area 'PARAMETER["latitude_of_center",91],PARAMETER["longitude_of_center",10],PARAMETER["false_easting",0],PARAMETER["false_northing",0]')"
refused hotine_centre_at_pole 6378137 298.257222101 "$(projcs 6378137 298.257222101 Hotine_Oblique_Mercator 'PARAMETER["latitude_of_center",90],PARAMETER["longitude_of_center",10],PARAMETER["azimuth",0],PARAMETER["rectified_grid_angle",0],PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0]')"
# b = 6000000 m on a = 6378137 m: flattening 1/16.87, beyond the series' 1/20.
refused flattening_1_17 6378137 16.8672650388616 "$(projcs 6378137 16.8672650388616 Transverse_Mercator "$utm31")"
# b = 0.9 m on a = 9999 m: an inverse flattening of 9999 / 9998.1.
refused flattening_near_1 9999 1.0000900171034492 "$(projcs 9999 1.0000900171034492 Transverse_Mercator "$utm31")"
