#!/bin/sh
# Writes SPHEROID.DAT, the ellipsoid catalogue of the tests and the demo,
# from the EPSG values in Debian's proj-data database. Catalogue numbers:
# those the built-in datum-shift table uses (1, 2, 7, 23, 24, 30), further
# ellipsoids under numbers that do not clash; the EPSG code is each record's
# alternative code. Run: sh make_spheroid_dat.sh > SPHEROID.DAT
db=${1:-/usr/share/proj/proj.db}
echo "V1"
echo "# id*name*semi-major axis (m)*inverse flattening*EPSG ellipsoid code; made by make_spheroid_dat.sh from $db"
sqlite3 -separator '*' "$db" "
WITH ids(id, code) AS (VALUES
  (1, 7001), (2, 7004), (3, 7008), (4, 7012), (5, 7024), (6, 7003), (7, 7022), (8, 7015),
  (23, 7030), (24, 7019), (25, 7043), (30, 7002), (40, 7035))
SELECT ids.id, e.name, printf('%.4f', e.semi_major_axis),
       CASE WHEN e.inv_flattening IS NOT NULL THEN printf('%.10f', e.inv_flattening)
            WHEN e.semi_minor_axis = e.semi_major_axis THEN '0'
            ELSE printf('%.10f', e.semi_major_axis / (e.semi_major_axis - e.semi_minor_axis)) END,
       e.code
FROM ids JOIN ellipsoid e ON e.auth_name = 'EPSG' AND e.code = ids.code ORDER BY ids.id;"
