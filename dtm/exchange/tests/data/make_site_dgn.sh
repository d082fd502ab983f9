#!/bin/sh
# Writes site.dgn, the DGN 7 drawing the exchange tests read, from
# site_dgn_source.csv with gdal-bin: a 3D line string, a flat line, a point
# (a zero-length line: DGN 7 has no point element) on level 3, a line and
# a text on level 7. Run by hand in this folder: sh make_site_dgn.sh
set -e
rm -f site.dgn
ogr2ogr -f DGN -dsco 3D=YES -dsco ORIGIN=0,0,0 -dialect SQLite \
  -sql "SELECT Level, ColorIndex, CASE WHEN Label <> '' THEN 'LABEL(t:\"' || Label || '\",s:2g)' END AS OGR_STYLE, GeomFromText(WKT) FROM site_dgn_source" \
  site.dgn site_dgn_source.csv
