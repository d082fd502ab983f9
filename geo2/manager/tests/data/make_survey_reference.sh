#!/bin/sh
# Reference values of the survey-line transformation tests; PROJ 9.1.1 (cct)
# and GeographicLib 2.1.2 (GeodSolve); run from this folder.
#
# survey_geodesics.txt: E1 N1 E2 N2 (WGS 84 / UTM 31N grid) s12 (m) azi1 (deg)
#   the grid points inverse-projected with cct, then GeodSolve -i.
# survey_ed50_points.txt: lon lat h (WGS 84) E N (ED50 / UTM 31N) lon lat (ED50)
#   through the inverse of EPSG:1133 (-87 -98 -121 m) and UTM 31N on
#   International 1924.
# survey_ed50_geodesics.txt: lon1 lat1 lon2 lat2 (WGS 84) s12 (m) on the
#   International 1924 ellipsoid between their ED50 positions (GeodSolve -e).
set -e
cat > grid.tmp <<'GRID'
500000 5400000 500100 5400000
500000 5400000 500000 5400050
463000 5372000 463070.710678 5372070.710678
600000 5500000 650000 5450000
420000 5300000 421000 5302000
GRID
awk '{print $1, $2, 0, 0}' grid.tmp | cct -d 12 -I +proj=utm +zone=31 +ellps=WGS84 | awk '{print $1, $2}' > a.tmp
awk '{print $3, $4, 0, 0}' grid.tmp | cct -d 12 -I +proj=utm +zone=31 +ellps=WGS84 | awk '{print $1, $2}' > b.tmp
paste -d ' ' a.tmp b.tmp | awk '{print $2, $1, $4, $3}' | GeodSolve -i -p 10 | awk '{print $3, $1}' > g.tmp
{
  echo "# E1 N1 E2 N2 (UTM 31N on WGS 84) s12 azi1: cct -I +proj=utm +zone=31 +ellps=WGS84, GeodSolve -i -p 10"
  paste -d ' ' grid.tmp g.tmp
} > survey_geodesics.txt
cat > geo.tmp <<'GEO'
2.5 48.5 0
3.1 49.2 0
1.9 47.8 0
4.0 60.0 0
4.5 60.0 0
5.0 60.0 0
4.0 61.0 0
GEO
cct -d 6 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=WGS84 \
  +step +inv +proj=helmert +x=-87 +y=-98 +z=-121 +step +inv +proj=cart +ellps=intl \
  +step +proj=utm +zone=31 +ellps=intl < geo.tmp | awk '{print $1, $2}' > e.tmp
cct -d 12 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=WGS84 \
  +step +inv +proj=helmert +x=-87 +y=-98 +z=-121 +step +inv +proj=cart +ellps=intl \
  +step +proj=unitconvert +xy_in=rad +xy_out=deg < geo.tmp | awk '{print $1, $2}' > l.tmp
{
  echo "# lon lat h (WGS 84) E N (ED50 / UTM 31N through the inverse of EPSG:1133) lon lat (ED50), cct"
  paste -d ' ' geo.tmp e.tmp l.tmp
} > survey_ed50_points.txt
# The line (4, 60)-(4.5, 60) and the first two edges of the triangle.
{
  echo "# lon1 lat1 lon2 lat2 (WGS 84) s12 between the ED50 positions, GeodSolve -i -e 6378388 1/297"
  for pair in "4.0 60.0 4.5 60.0" "4.0 60.0 5.0 60.0" "5.0 60.0 4.0 61.0"; do
    set -- $pair
    a=$(awk -v x="$1" -v y="$2" '$1 == x && $2 == y {print $7, $6}' survey_ed50_points.txt)
    b=$(awk -v x="$3" -v y="$4" '$1 == x && $2 == y {print $7, $6}' survey_ed50_points.txt)
    s12=$(echo "$a $b" | GeodSolve -i -e 6378388 0.0033670033670033669 -p 10 | awk '{print $3}')
    echo "$1 $2 $3 $4 $s12"
  done
} > survey_ed50_geodesics.txt
rm -f grid.tmp a.tmp b.tmp g.tmp geo.tmp e.tmp l.tmp
