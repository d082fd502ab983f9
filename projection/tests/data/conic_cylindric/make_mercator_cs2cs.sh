#!/bin/sh
# Makes mercator_cs2cs.txt with PROJ's cs2cs. Columns: tag, latitude,
# longitude (deg), the two grid values (m) in the CRS's axis order.
#   A: cs2cs -f %.6f EPSG:4257 EPSG:3002 (Mercator variant A, Makassar, Bessel 1841)
#   B: cs2cs -f %.6f EPSG:4284 EPSG:3388 (Mercator variant B, Pulkovo 1942, Krassowsky; northing first, as the CRS orders its axes)
# Run: sh make_mercator_cs2cs.sh
out=mercator_cs2cs.txt
{
  echo "# made by: sh make_mercator_cs2cs.sh (PROJ $(cs2cs 2>&1 | head -1 | awk '{print $2}' | tr -d ,))"
  for p in "-3 120" "0 110" "-10 105" "5 130" "-60 100" "75 -170"; do
    echo "A $p $(echo $p | cs2cs -f %.6f EPSG:4257 EPSG:3002 | awk '{print $1, $2}')"
  done
  for p in "53 53" "42 51" "0 51" "38 48" "46 55" "-50 60"; do
    echo "B $p $(echo $p | cs2cs -f %.6f EPSG:4284 EPSG:3388 | awk '{print $1, $2}')"
  done
} > $out
