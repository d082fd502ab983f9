#!/bin/sh
# Writes attached_helmert.txt: ED50 points moved to WGS 84 by a translation of
# -500 m on each axis (the Helmert the transform manager tests attach to ED50),
# by PROJ's cs2cs (PROJ 9.1.1). Line format: lon lat -> lon' lat' (degrees).
set -eu
out=attached_helmert.txt
echo "# cs2cs -d 10 +proj=longlat +ellps=intl +towgs84=-500,-500,-500,0,0,0,0 +to EPSG:4326" > $out
for p in "5 52" "-3.7 40.4"; do
    set -- $p
    # cs2cs reads lon lat for +proj=longlat and writes EPSG:4326 as lat lon.
    r=$(echo "$1 $2" | cs2cs -d 10 +proj=longlat +ellps=intl +towgs84=-500,-500,-500,0,0,0,0 +to EPSG:4326 | awk '{print $2, $1}')
    echo "$1 $2 -> $r" >> $out
done
