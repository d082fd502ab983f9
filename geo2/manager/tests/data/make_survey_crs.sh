#!/bin/sh
# The WKT1 texts of the survey-line, reprojection and grid-bounds tests: code, tab, text.
# Made with PROJ 9.1.1 (projinfo); run from this folder. PROJ names no single
# ED50 to WGS 84 operation for 23031, so EPSG:1133 (ED50 to WGS 84 (1),
# -87 -98 -121 m) is written into its datum as TOWGS84.
set -e
{
  echo "# projinfo -o WKT1_GDAL --single-line -q EPSG:<code>; 23031 with TOWGS84[-87,-98,-121,0,0,0,0] (EPSG:1133), PROJ 9.1.1"
  for code in 32631 4326 32660 32661; do
    printf '%s\t%s\n' "$code" "$(projinfo -o WKT1_GDAL --single-line -q EPSG:$code)"
  done
  printf '23031\t%s\n' "$(projinfo -o WKT1_GDAL --single-line -q EPSG:23031 |
    sed 's/AUTHORITY\["EPSG","7022"\]\]/&,TOWGS84[-87,-98,-121,0,0,0,0]/')"
} > survey_crs_wkt1.txt
