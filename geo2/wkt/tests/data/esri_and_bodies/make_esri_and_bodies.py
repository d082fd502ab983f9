#!/usr/bin/python3
"""Writes the fixtures of the projected CRSs PROJ reads otherwise than the EPSG
method their WKT1 names: the 17 ESRI equidistant cylindrical CRSs on WGS 84
(EPSG method 1029 in PROJ's ESRI catalogue; their WKT1 says "Equirectangular")
and Mercury's IAU_2015 CRSs, whose inverse flattening is above 1000.

Run from this folder with PROJ 9.1 (the tests never run it):
    /usr/bin/python3 make_esri_and_bodies.py

Writes esri_and_bodies.txt, one record a line:
  wkt <crs> <text>          projinfo -o WKT1_GDAL --single-line -q <crs>
  point <crs> <lon> <lat> <x> <y>
                            echo "<lat> <lon>" | cs2cs -d 6 <geographic> <crs>
                            (EPSG:4326 for the ESRI CRSs, IAU_2015:19901 for
                            Mercury's: the conversion alone, no datum change)
  axes <crs> <a> <b>        Mercury's semi-axes: a from the WKT, b the pole's Z of
                            echo "0 90 0" | cct -d 6 +proj=cart +a=<a> +rf=<rf>
"""
import sqlite3
import subprocess

PROJ_DB = '/usr/share/proj/proj.db'
POINTS = [(15.0, 47.5), (-60.25, -33.5)]


def run(args, text=''):
    return subprocess.run(args, input=text, capture_output=True, text=True, check=True).stdout


db = sqlite3.connect(PROJ_DB)
esri = [row[0] for row in db.execute(
    "select p.code from projected_crs p join conversion c on p.conversion_auth_name = c.auth_name and "
    "p.conversion_code = c.code where c.method_code = '1029' and p.auth_name = 'ESRI' and "
    "p.geodetic_crs_auth_name = 'EPSG' and p.geodetic_crs_code = '4326' order by p.code")]
crss = [('ESRI:%s' % code, 'EPSG:4326') for code in esri]
crss += [('IAU_2015:19901', None), ('IAU_2015:19961', 'IAU_2015:19901'), ('IAU_2015:19931', 'IAU_2015:19901')]
out = ['# Made by make_esri_and_bodies.py (PROJ 9.1.1); see its header for the commands.']
for crs, geographic in crss:
    out.append('wkt %s %s' % (crs, run(['projinfo', '-o', 'WKT1_GDAL', '--single-line', '-q', crs]).strip()))
    if geographic is None:
        a, rf = 2440530.0, 1075.12334801762
        z = run(['cct', '-d', '6', '+proj=cart', '+a=%r' % a, '+rf=%r' % rf], '0 90 0\n').split()[2]
        out.append('axes %s %r %s' % (crs, a, z))
        continue
    points = {'IAU_2015:19931': [(15.0, 70.0), (-60.25, 80.0)],
              'IAU_2015:19961': [(5.0, 20.0), (-8.0, -30.0)]}.get(crs, POINTS)
    for lon, lat in points:
        x, y = run(['cs2cs', '-d', '6', geographic, crs], '%r %r\n' % (lat, lon)).split()[:2]
        out.append('point %s %r %r %s %s' % (crs, lon, lat, x, y))
open('esri_and_bodies.txt', 'w').write('\n'.join(out) + '\n')
