#!/bin/sh
# Writes gie_cart_cases.txt: the geographic and the geocentric CRS of PROJ's
# "+proj=cart +ellps=GRS80" (a datum "Unknown based on GRS80 ellipsoid"), as
# PROJ 9.1.1's projinfo writes them in WKT1_GDAL, and the cases of the
# "# cart" block of PROJ's test/gie/more_builtins.gie (tolerance 0.001 mm),
# accept and expect as gie gives them.
# Lines:
#   T<TAB>G|C<TAB>text           G the geographic CRS, C the geocentric
#   F<TAB>lon lat h<TAB>X Y Z    forward: geographic to geocentric
#   I<TAB>X Y Z<TAB>lon lat h    inverse: geocentric to geographic
# Run in this folder: sh make_gie_cart_cases.sh > gie_cart_cases.txt
set -eu
printf 'T\tG\t%s\n' "$(projinfo -o WKT1_GDAL --single-line -q '+proj=longlat +ellps=GRS80 +no_defs +type=crs')"
printf 'T\tC\t%s\n' "$(projinfo -o WKT1_GDAL --single-line -q '+proj=geocent +ellps=GRS80 +units=m +no_defs +type=crs')"
while read -r direction accept expect; do
    printf '%s\t%s\t%s\n' "$direction" "$(echo "$accept" | tr , ' ')" "$(echo "$expect" | tr , ' ')"
done <<'CASES'
F 0,0,0 6378137,0,0
F 0,90,0 0,0,6356752.314140347
F 0,-90,0 0,0,-6356752.314140347
F 90,0,0 0,6378137,0
F -90,0,0 0,-6378137,0
F 180,0,0 -6378137,0,0
F -180,0,0 -6378137,0,0
F 0,0,-6378137 0,0,0
F 0,90,-6356752.314140347 0,0,0
I 6378137,0,0 0,0,0
I 0,0,6356752.314140347 0,90,0
I 0,0,-6356752.314140347 0,-90,0
I 0,6378137,0 90,0,0
I 0,-6378137,0 -90,0,0
I -6378137,0,0 180,0,0
I 0,0,0 0,90,-6356752.314140356
CASES
