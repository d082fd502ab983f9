#!/bin/sh
# Geodesics on International 1924 from GeographicLib's GeodSolve.
echo "# GeodSolve -e 6378388 1/297 -i -p 6 (lat1 lon1 lat2 lon2 -> azi1 azi2 s12):"
printf '48.5 2.5 52.0 3.0\n43.7 1.2 48.5 2.5\n' | GeodSolve -e 6378388 1/297 -i -p 6
echo "# GeodSolve -e 6378388 1/297 -p 6 (lat1 lon1 azi1 s12 -> lat2 lon2 azi2):"
printf '48.5 2.5 30 100000\n' | GeodSolve -e 6378388 1/297 -p 6
