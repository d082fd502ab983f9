#!/usr/bin/python3
"""Writes proj_wkt1_points.txt: for every PROJCS of proj_wkt1.txt, sample
points projected by PROJ from the CRS's own geographic CRS (a conversion,
no datum change). Run from this folder: /usr/bin/python3 make_proj_wkt1_points.py
Each line: code, longitude, latitude (degrees), easting-axis value x and
northing-axis value y (metres) in the library's order (x first)."""
import re
import subprocess

POINTS = {
    32631: [(2.35, 48.85), (5.5, 60.0), (0.5, 10.0)],
    32733: [(15.0, -10.0), (13.0, -35.0), (17.5, -1.0)],
    25832: [(9.0, 50.0), (7.0, 54.0), (11.5, 47.5)],
    2100: [(23.7, 38.0), (21.0, 40.0), (26.0, 35.5)],
    2193: [(174.8, -41.3), (170.0, -45.9), (178.0, -37.8)],
    27700: [(-0.13, 51.5), (-3.2, 55.95), (-5.7, 50.1)],
    31467: [(9.0, 50.0), (8.0, 48.5), (10.4, 53.5)],
    2053: [(28.0, -26.0), (29.5, -24.0), (30.0, -29.0)],
    22275: [(16.0, -29.0), (14.5, -23.0), (15.5, -27.0)],
    28992: [(5.387, 52.156), (4.9, 52.37), (6.5, 53.2)],
    3031: [(0.0, -75.0), (100.0, -80.0), (-150.0, -85.0)],
    3413: [(-45.0, 75.0), (-60.0, 70.0), (10.0, 80.0)],
    32661: [(0.0, 85.0), (90.0, 88.0), (-120.0, 84.0)],
    3395: [(0.0, 0.0), (10.0, 60.0), (-100.0, -40.0)],
    3857: [(0.0, 0.0), (10.0, 60.0), (-100.0, -40.0)],
    2154: [(2.35, 48.85), (-1.5, 47.2), (7.2, 43.7)],
    3112: [(133.0, -25.0), (150.0, -33.9), (115.8, -31.9)],
    3035: [(10.0, 52.0), (-5.0, 40.0), (25.0, 60.0)],
    3083: [(-97.7, 30.3), (-106.5, 31.8), (-95.4, 29.8)],
    21781: [(7.4395833, 46.9524056), (8.54, 47.37), (6.15, 46.2)],
    27200: [(174.8, -41.3), (170.5, -45.9), (175.3, -37.8)],
}


def run(args, text):
    return subprocess.run(args, input=text, capture_output=True, text=True, check=True).stdout


texts = {}
for line in open('proj_wkt1.txt'):
    if line.startswith('#') or not line.strip():
        continue
    code, text = line.rstrip('\n').split('\t', 1)
    texts[int(code)] = text

out = ['# PROJ 9.1.1 projections of sample points for the PROJCS texts of proj_wkt1.txt.',
       '# Made by make_proj_wkt1_points.py with, per CRS: echo "<lat> <lon>" | cs2cs -d 6 EPSG:<geographic> EPSG:<code>',
       '# (the geographic CRS is the GEOGCS of the text; northing-first CRSs swapped to x first).',
       '# code lon lat x y']
for code, points in POINTS.items():
    text = texts[code]
    geographic = re.findall(r'AUTHORITY\["EPSG","(\d+)"\]', text[:text.index('PROJECTION[')])[-1]
    axes = re.findall(r'AXIS\["([^"]*)"', run(['projinfo', '-o', 'WKT2_2019', '--single-line', '-q', 'EPSG:%d' % code], ''))
    northing_first = axes[0].lower().startswith('northing')
    cmd = ['cs2cs', '-d', '6', 'EPSG:' + geographic, 'EPSG:%d' % code]
    out.append('# ' + ' '.join(cmd) + (' (northing first, swapped)' if northing_first else ''))
    result = run(cmd, ''.join('%.10f %.10f\n' % (lat, lon) for lon, lat in points))
    for (lon, lat), row in zip(points, result.splitlines()):
        a, b = row.split()[:2]
        x, y = (b, a) if northing_first else (a, b)
        out.append('%d %.10f %.10f %s %s' % (code, lon, lat, x, y))
open('proj_wkt1_points.txt', 'w').write('\n'.join(out) + '\n')
