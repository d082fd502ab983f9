#!/bin/sh
# Makes paris_reference.txt: a datum on Clarke 1880 (IGN) with the Paris
# meridian (2.5969213 grad = 2.33722917 degrees east of Greenwich). Each row
# holds the datum longitude, latitude (degrees), height (m), then X Y Z from
#   cct -d 12 +proj=cart +a=6378249.2 +b=6356515.0
# on the Greenwich longitude (datum longitude + 2.33722917).
printf '# lon_deg lat_deg h_m X_m Y_m Z_m\n'
for p in "0 0 0" "-2.33722917 48.8462 35" "5.5 45.25 1200.5" "-7.25 -33.5 -150" "120 89.9999 10" "177.5 12 80000"; do
  set -- $p
  xyz=$(echo "$(echo "$1 + 2.33722917" | bc -l) $2 $3" | cct -d 12 +proj=cart +a=6378249.2 +b=6356515.0 | awk '{print $1, $2, $3}')
  echo "$1 $2 $3 $xyz"
done
