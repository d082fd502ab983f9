#!/bin/sh
# Makes tm_cs2cs.txt with PROJ 9.1.1's cs2cs (its default transverse Mercator,
# Poder/Engsager, sub-millimetre exact in these areas). Columns: CRS, latitude,
# longitude (deg), first and second output axis (m) as the CRS orders them:
# EPSG:27700 easting northing (OSGB36, Airy 1830); EPSG:32631 / EPSG:32731
# easting northing (WGS 84 UTM 31 N / S); EPSG:2053 westing southing (Hartebeesthoek94 Lo29,
# south orientated, false origin 0).
out=tm_cs2cs.txt
{
  echo "# made by: sh make_tm_cs2cs.sh (cs2cs -f %.5f EPSG:4277 EPSG:27700, EPSG:4326 EPSG:32631, EPSG:4326 EPSG:32731, EPSG:4148 EPSG:2053)"
  for p in "50.5 0.5" "49 -2" "51.5 -0.12" "55.95 -3.19" "58.6 -7.5" "60.8 1.7"; do
    echo "EPSG:27700 $p $(echo $p | cs2cs -f %.5f EPSG:4277 EPSG:27700 | awk '{print $1, $2}')"
  done
  for p in "0 3" "52.37 4.9" "43.3 5.37" "71 -1.5" "10 6"; do
    echo "EPSG:32631 $p $(echo $p | cs2cs -f %.5f EPSG:4326 EPSG:32631 | awk '{print $1, $2}')"
  done
  for p in "-0.001 3" "-33.9 1.2" "-60 5.5" "-80 0.1"; do
    echo "EPSG:32731 $p $(echo $p | cs2cs -f %.5f EPSG:4326 EPSG:32731 | awk '{print $1, $2}')"
  done
  for p in "-25.7 28.2" "-33.9 30.4" "-26.2 29.9" "-29 29"; do
    echo "EPSG:2053 $p $(echo $p | cs2cs -f %.5f EPSG:4148 EPSG:2053 | awk '{print $1, $2}')"
  done
} > $out
