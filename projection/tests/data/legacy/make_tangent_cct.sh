#!/bin/sh
# Makes tangent_cct.txt with PROJ's cct: the east-north-up plane touching
# GRS 1980 at 52 N 5 E raised by 30 m (scale 1, no rotation, no false
# origin). Columns: latitude, longitude (deg), height, east, north, up (m).
# Run: sh make_tangent_cct.sh
out=tangent_cct.txt
pipe="+proj=pipeline +step +proj=cart +ellps=GRS80 +step +proj=topocentric +ellps=GRS80 +lat_0=52 +lon_0=5 +h_0=30"
{
  echo "# made by: sh make_tangent_cct.sh (PROJ $(cs2cs 2>&1 | head -1 | awk '{print $2}' | tr -d ,))"
  echo "# echo 'lon lat h' | cct -d 6 $pipe"
  for p in "52 5 30" "52.01 5.02 100" "51.5 4 0" "53 7 500" "40 -10 0" "-30 100 -20"; do
    set -- $p
    echo "$p $(echo "$2 $1 $3" | cct -d 6 $pipe | awk '{print $1, $2, $3}')"
  done
} > $out
