#!/bin/sh
# Reference values of the seven- and ten-parameter shifts from PROJ's cct.
# Run: sh make_helmert_proj.sh > helmert_proj.txt
# Each case: a "case <label>" line, the exact command as a comment, then
# "X Y Z [t] -> X' Y' Z'" lines (metres; t the epoch in decimal years).
P="3657660.66 255768.55 5201382.11
-2694892.460 -4297426.281 3854982.672
6378137.0 0.0 0.0
-1288320.5 6199001.7 -838510.2"
S1="+x=-87.2 +y=-96.3 +z=-120.9 +rx=1.2 +ry=-0.8 +rz=2.5 +s=3.1"
S2="+x=10 +y=20 +z=30 +rx=100 +ry=-200 +rz=300 +s=12"
run() {
    label=$1; shift
    echo "case $label"
    echo "# cct -d 6 $*"
    echo "$P" | while read x y z; do
        echo "$x $y $z 2000 $(echo "$x $y $z 0" | cct -d 6 "$@" | awk '{print $1, $2, $3}')"
    done
}
run linear_pv +proj=helmert $S1 +convention=position_vector
run linear_cf +proj=helmert $S1 +convention=coordinate_frame
run exact_pv +proj=helmert $S2 +convention=position_vector +exact
run exact_cf +proj=helmert $S2 +convention=coordinate_frame +exact
run centre_pv +proj=molobadekas $S1 +px=3652755.3 +py=319574.6 +pz=5201547.3 +convention=position_vector
echo "case epoch_pv"
E="+proj=helmert $S1 +dx=0.1 +dy=-0.2 +dz=0.3 +drx=0.01 +dry=0.02 +drz=-0.03 +ds=0.05 +t_epoch=2010.0 +convention=position_vector"
echo "# cct -d 6 $E  (the epoch is the fourth input value)"
echo "$P" | while read x y z; do
    echo "$x $y $z 2024.5 $(echo "$x $y $z 2024.5" | cct -d 6 $E | awk '{print $1, $2, $3}')"
done
