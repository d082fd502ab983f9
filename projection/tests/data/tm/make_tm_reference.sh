#!/bin/sh
# Makes tm_exact_utm31_wgs84.txt: exact transverse Mercator (GeographicLib's
# TransverseMercatorProj 2.1.2, WGS 84, k0 0.9996, central meridian 3 deg E).
# Columns: latitude, longitude (deg), x, y (m, no false origin), convergence (deg), point scale.
# Rows tagged near (|dlon| <= 10 deg), far (10 < |dlon| <= 30 deg) or zone (|dlon| <= 3 deg).
out=tm_exact_utm31_wgs84.txt
{
  echo "# made by: sh make_tm_reference.sh (TransverseMercatorProj -k 0.9996 -l 3 -p 7)"
  for lat in -84 -70 -45.5 -20 -5 0 0.25 12 33.3 50 61 75 84; do
    for d in -10 -7.5 -3 -0.5 0 1 2.75 6 10; do
      lon=$(echo "3 + $d" | bc -l)
      echo "near $lat $lon $(echo "$lat $lon" | TransverseMercatorProj -k 0.9996 -l 3 -p 7)"
    done
  done
  for lat in -60 -30 0 15 45 70 80; do
    for d in -30 -22 -15 12 18 25 30; do
      lon=$(echo "3 + $d" | bc -l)
      echo "far $lat $lon $(echo "$lat $lon" | TransverseMercatorProj -k 0.9996 -l 3 -p 7)"
    done
  done
  for lat in -80 -52.25 -10 0.5 8 41 66.6 83.5; do
    for d in -3 -1.2 0.4 2.2 3; do
      lon=$(echo "3 + $d" | bc -l)
      echo "zone $lat $lon $(echo "$lat $lon" | TransverseMercatorProj -k 0.9996 -l 3 -p 7)"
    done
  done
} > $out
