#!/usr/bin/python3
"""Writes the fixtures of the projection reproducer tests from PROJ 9.1.1
and the EPSG dataset of the repository. Run from this folder:
    /usr/bin/python3 make_reproducers.py ../../../../../data/epsg/EPSGGeodeticDataset.db

reproducer_wkt1.txt     "<AUTHORITY:code>\t<text>" per line, from
                        projinfo -o WKT1_GDAL --single-line -q <AUTHORITY:code>
reproducer_points.txt   "<AUTHORITY:code> <lon> <lat> <x> <y>" (degrees; metres, easting
                        first), each block headed by the command that made it, and
                        "area <code> <south> <north> <west> <east>" (degrees, from
                        epsg_area, longitudes from the CRS's prime meridian) for
                        the Cassini systems' round trips.
"""
import sqlite3
import subprocess
import sys

SUPPORTED = ['EPSG:31300', 'EPSG:4087', 'EPSG:3052', 'EPSG:2985', 'EPSG:2986', 'EPSG:28191', 'EPSG:8044', 'EPSG:8045', 'ESRI:54028']
UNSUPPORTED = ['EPSG:8441', 'EPSG:29701', 'EPSG:22700', 'EPSG:32600', 'EPSG:32700',
               'ESRI:54016', 'ESRI:54026', 'ESRI:53016']


def run(args, text=''):
    return subprocess.run(args, input=text, capture_output=True, text=True, check=True).stdout


def dms(d, m, s):
    return d + m / 60.0 + s / 3600.0


db = sqlite3.connect(sys.argv[1])
texts = ['# PROJ 9.1.1: projinfo -o WKT1_GDAL --single-line -q <id>']
for crs in SUPPORTED + UNSUPPORTED:
    texts.append(crs + '\t' + run(['projinfo', '-o', 'WKT1_GDAL', '--single-line', '-q', crs]).strip())
open('reproducer_wkt1.txt', 'w').write('\n'.join(texts) + '\n')

out = ['# PROJ 9.1.1 and EPSG Guidance Note 7-2 reference coordinates; made by make_reproducers.py.']


def cct_block(crs, args, points):
    out.append('# ' + crs + ': echo "<lon> <lat> 0 0" | cct -d 6 ' + ' '.join(args))
    inp = ''.join('%.10f %.10f 0 0\n' % p for p in points)
    for (lon, lat), line in zip(points, run(['cct', '-d', '6'] + args, inp).splitlines()):
        x, y = line.split()[:2]
        out.append('%s %.10f %.10f %s %s' % (crs, lon, lat, x, y))


def cs2cs_block(crs, geographic, points, southing_westing=False):
    out.append('# ' + crs + ': echo "<lat> <lon>" | cs2cs -d 6 ' + geographic + ' ' + crs +
               (' (axes southing, westing: written as easting = -westing, northing = -southing)'
                if southing_westing else ''))
    inp = ''.join('%.10f %.10f\n' % (lat, lon) for lon, lat in points)
    for (lon, lat), line in zip(points, run(['cs2cs', '-d', '6', geographic, crs], inp).splitlines()):
        x, y = line.split()[:2]
        if southing_westing:
            x, y = '%.6f' % -float(y), '%.6f' % -float(x)
        out.append('%s %.10f %.10f %s %s' % (crs, lon, lat, x, y))


# EPSG 9826: PROJ 9.1 has no conversion of its own; the same projection as
# PROJ's lcc with a west axis (x_0 = -FE) on the Danish 1876 ellipsoid of the text.
cct_block('EPSG:3052', ['+proj=lcc', '+lat_1=65', '+lat_0=65', '+lon_0=-19.022125', '+k_0=1', '+x_0=0',
                        '+y_0=0', '+a=6377019.27', '+rf=300', '+axis=wnu'], [(-19.5, 65.0), (-22.0, 64.2)])
# EPSG 9830: Guidance Note 7-2, the Terre Adelie example of EPSG:2985.
out.append('# EPSG:2985: EPSG Guidance Note 7-2 (Polar Stereographic variant C example)')
out.append('EPSG:2985 %.10f %.10f 303169.52 244055.72' % (dms(140, 4, 17.040), -dms(66, 36, 18.820)))
# EPSG:2986 has the same projection on the same ellipsoid: variant B moved so
# that the false origin lies on the standard parallel (2299363.487831 m from the pole).
cct_block('EPSG:2986', ['+proj=stere', '+lat_0=-90', '+lat_ts=-67', '+lon_0=140', '+x_0=300000',
                        '+y_0=-2299363.487830596', '+a=6378388', '+rf=297'], [(141.5, -66.7), (139.0, -66.4)])
# Where PROJ 9.1 departs from the EPSG method, the guidance note's examples:
# PROJ converts EPSG:31300 (9803, Lambert 2SP Belgium) as a plain LCC 2SP, 745 m
# off, and EPSG:4087 (1028, Equidistant Cylindrical) on a sphere (N = a phi).
out.append('# EPSG:31300: EPSG Guidance Note 7-2 (Lambert Conic Conformal 2SP Belgium example)')
out.append('EPSG:31300 %.10f %.10f 251763.20 153034.13' % (dms(5, 48, 26.533), dms(50, 40, 46.461)))
out.append('# EPSG:4087: EPSG Guidance Note 7-2 (Equidistant Cylindrical example)')
out.append('EPSG:4087 %.10f %.10f 1113194.91 6097230.31' % (10.0, 55.0))
# Cassini-Soldner.
cs2cs_block('EPSG:28191', 'EPSG:4281', [(39.2697497597, 31.760777704), (35.2, 31.8)])
# 8044 and 8045 count longitudes from Ferro (-17.6666666666667 degrees), as
# their geographic CRSs 8042 and 8043 and the projections do; so do the points.
# Their axes point south and west; WKT1 writes no AXIS for them, so the text
# reads as a Cassini in easting and northing.
FERRO = 17.6666666666667
cs2cs_block('EPSG:8044', 'EPSG:8042', [(14.1 + FERRO, 48.2), (16.5 + FERRO, 47.2)], True)
cs2cs_block('EPSG:8045', 'EPSG:8043', [(16.3 + FERRO, 48.5), (18.6 + FERRO, 47.6)], True)
for code, pm in ((28191, 0.0), (8044, FERRO), (8045, FERRO)):
    s, n, w, e = db.execute('select a.area_south_bound_lat, a.area_north_bound_lat, a.area_west_bound_lon, '
                            'a.area_east_bound_lon from epsg_coordinatereferencesystem c join epsg_area a '
                            'on a.area_code = c.area_of_use_code where c.coord_ref_sys_code = ?',
                            (code,)).fetchone()
    out.append('area EPSG:%d %r %r %r %r' % (code, s, n, w + pm, e + pm))
open('reproducer_points.txt', 'w').write('\n'.join(out) + '\n')
