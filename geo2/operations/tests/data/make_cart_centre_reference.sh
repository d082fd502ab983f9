#!/bin/sh
# Makes cart_centre_reference.txt: PROJ's inverse of +proj=cart at and near
# the earth's centre (proj-bin 9.1.1).
#   sh make_cart_centre_reference.sh > cart_centre_reference.txt
echo "# X Y Z (m) -> lon lat (deg) h (m): cct -d 9 -I +proj=cart +ellps=WGS84 (make_cart_centre_reference.sh)"
for p in "0 0 0" "0 0 1e-6" "0 0 -1e-6" "0.0005 0 0" "0 0 0.0005" "0.0003 0.0002 -0.0009"; do
    echo "$p $(echo "$p" | cct -d 9 -I +proj=cart +ellps=WGS84 | awk '{print $1, $2, $3}')"
done
