#!/bin/sh
# Makes meridian_arc_cs2cs.txt with PROJ's cs2cs. Columns: tag, latitude,
# longitude (deg), easting, northing in the CRS's unit.
#   trinidad: cs2cs -f %.6f EPSG:4302 EPSG:30200 (Cassini, Clarke's links)
#   soldner:  cs2cs -f %.6f +proj=longlat +ellps=bessel +to +proj=cass +lat_0=52.41864827777778 +lon_0=13.62720366666667 +x_0=40000 +y_0=10000 +ellps=bessel
#   brazil:   cs2cs -f %.6f EPSG:4674 EPSG:5880 (American polyconic, origin on the equator)
#   poly30:   cs2cs -f %.6f +proj=longlat +ellps=clrk66 +to +proj=poly +lat_0=30 +lon_0=-96 +x_0=100000 +y_0=200000 +ellps=clrk66
# Run: sh make_meridian_arc_cs2cs.sh
out=meridian_arc_cs2cs.txt
{
  echo "# made by: sh make_meridian_arc_cs2cs.sh (PROJ $(cs2cs 2>&1 | head -1 | awk '{print $2}' | tr -d ,))"
  for p in "10 -62" "10.5 -61.2" "11.2 -60.5" "9.8 -63" "10.66 -61.52"; do
    echo "trinidad $p $(echo $p | cs2cs -f %.6f EPSG:4302 EPSG:30200 | awk '{print $1, $2}')"
  done
  for p in "52.41864827777778 13.62720366666667" "52.5 13.4" "51.8 12.9" "53.2 14.4" "52.0 14.9"; do
    echo "soldner $p $(echo $p | awk '{print $2, $1}' | cs2cs -f %.6f +proj=longlat +ellps=bessel +to +proj=cass +lat_0=52.41864827777778 +lon_0=13.62720366666667 +x_0=40000 +y_0=10000 +ellps=bessel | awk '{print $1, $2}')"
  done
  for p in "0 -54" "-10 -50" "-23.5 -46.6" "2.8 -60.7" "-30 -51.2" "-15.8 -47.9"; do
    echo "brazil $p $(echo $p | cs2cs -f %.6f EPSG:4674 EPSG:5880 | awk '{print $1, $2}')"
  done
  for p in "30 -96" "35 -90" "25 -100" "40 -85" "45 -110" "60 -96" "-10 -94"; do
    echo "poly30 $p $(echo $p | awk '{print $2, $1}' | cs2cs -f %.6f +proj=longlat +ellps=clrk66 +to +proj=poly +lat_0=30 +lon_0=-96 +x_0=100000 +y_0=200000 +ellps=clrk66 | awk '{print $1, $2}')"
  done
} > $out
