#!/bin/sh
# Makes geographic_offsets_reference.txt: points moved by cs2cs (PROJ 9.1.1)
# between WGS 84 and the CRS that reach it by geographic offsets, Greek
# (EPSG:4120, through GGRS87: 1891 then 1272) and Anguilla 1957 (4600, 1447),
# both ways. Lines: source target lon lat lon' lat' (degrees, east first).
# Run in this folder: sh make_geographic_offsets_reference.sh > geographic_offsets_reference.txt
echo "# source target lon lat -> lon' lat': echo 'lat lon' | cs2cs -f %.10f EPSG:<source> EPSG:<target>"
while read source target lon lat; do
    echo "$lat $lon" | cs2cs -f %.10f "EPSG:$source" "EPSG:$target" |
        awk -v s="$source" -v t="$target" -v x="$lon" -v y="$lat" '{ print s, t, x, y, $2, $1 }'
done <<POINTS
4120 4326 23.935 38.315
4326 4120 23.68 38.29
4120 4326 21.5 40.1
4600 4326 -63.07 18.22
4326 4600 -63.05 18.2
POINTS
