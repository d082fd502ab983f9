#!/bin/sh
# Makes point_operation_reference.txt: the points whose operation the
# transforms must name, with cct's result of that operation (proj-data's
# BETA2007.gsb installed), and the projected coordinates of the points on
# ETRS89 (cs2cs). Lines:
#   <name> <lon> <lat> (degrees, or metres on a projected CRS)
# Run in this folder: sh make_point_operation_reference.sh
set -eu
lonlat() { awk '{ printf "%.10f %.10f\n", $2, $1 }'; }
{
echo "# cct and cs2cs of PROJ 9.1.1, make_point_operation_reference.sh"
# ETRS89 -> DHDN by BETA2007 (EPSG:15948) run backward, at 12.535E 51.8627N.
printf "etrs89_to_dhdn_15948 %s\n" "$(echo "51.8627 12.535 0 0" | cct -d 10 -I EPSG:15948 | lonlat)"
printf "etrs89_in_3034 %s\n" "$(echo "51.8627 12.535" | cs2cs -f %.6f EPSG:4258 EPSG:3034 | awk '{ print $2, $1 }')"
printf "etrs89_in_25832 %s\n" "$(echo "51.8627 12.535" | cs2cs -f %.6f EPSG:4258 EPSG:25832 | awk '{ print $1, $2 }')"
# DB_REF -> ETRS89 (1), EPSG:5826, at 10E 51N.
printf "db_ref_5826 %s\n" "$(echo "51 10 0 0" | cct -d 10 EPSG:5826 | lonlat)"
# MGI 1901 to WGS 84 (11), EPSG:7676, at 20.142E 44.7695N; Monte Mario to
# WGS 84 (1), EPSG:1169, at 9.84833E 39.079N (-2.604 east of Rome, 12.45233 E).
printf "mgi1901_7676 %s\n" "$(echo "44.7695 20.142 0 0" | cct -d 10 EPSG:7676 | lonlat)"
printf "mgi1901_3962 %s\n" "$(echo "44.7695 20.142 0 0" | cct -d 10 EPSG:3962 | lonlat)"
printf "monte_mario_1169 %s\n" "$(echo "39.079 9.8483333333 0 0" | cct -d 10 EPSG:1169 | lonlat)"
# Hong Kong 1963 Grid (EPSG:3366) as its WKT1_ESRI text to its own base.
printf "hk1963_grid_to_4738 %s\n" "$(echo "40000 20000" | cs2cs -f %.10f "$(projinfo -o WKT1_ESRI --single-line -q EPSG:3366)" EPSG:4738 | awk '{ print $2, $1 }')"
# SAD69 / UTM 23S (29183) -> WGS 84: PROJ's ballpark keeps the geographic
# coordinates.
printf "sad69_utm23s_ballpark %s\n" "$(echo "500000 7000000" | cs2cs -f %.10f EPSG:29183 EPSG:4326 | awk '{ print $2, $1 }')"
# LV03 (21781) -> ETRS89-LCC (3034) at (600000, 200000) by CH1903 to ETRS89
# (2), EPSG:7674, on proj-data's CHENYX06_etrs.gsb: the projection's inverse
# (cs2cs to the base CRS), the grid (cct), the target projection (cs2cs).
ch1903=$(echo "600000 200000" | cs2cs -f %.12f EPSG:21781 EPSG:4149 | awk '{ print $2, $1 }')
etrs89=$(echo "$ch1903 0 0" | cct -d 12 +proj=hgridshift +grids=CHENYX06_etrs.gsb | awk '{ print $2, $1 }')
printf "lv03_in_3034_7674 %s\n" "$(echo "$etrs89" | cs2cs -f %.6f EPSG:4258 EPSG:3034 | awk '{ print $2, $1 }')"
} > point_operation_reference.txt
