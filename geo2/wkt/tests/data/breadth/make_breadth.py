#!/usr/bin/python3
"""Writes the breadth fixtures of the projection factory: PROJ's WKT1 of every
non-deprecated EPSG projected CRS whose method the factory supports, and PROJ's
coordinates of three points inside each CRS's area of use.

Run from this folder (it reads the EPSG dataset of the repository and runs
PROJ 9.1's projinfo and cs2cs; the tests never run them):
    /usr/bin/python3 make_breadth.py ../../../../../data/epsg/EPSGGeodeticDataset.db

Writes:
  proj_wkt1_breadth.txt     "<code>\t<WKT1 text>" per line, from
                            projinfo -o WKT1_GDAL --single-line -q EPSG:<code>
  proj_breadth_points.txt   "<code> <method> <lon> <lat> <x> <y>" per line, from
                            echo "<lat> <lon>" | cs2cs -d 9 EPSG:<geographic> EPSG:<code>
                            where <geographic> is the GEOGCS of the text (so the
                            conversion alone, no datum change). lon and lat are in
                            degrees, the longitude counted from the CRS's own prime
                            meridian (what the map projection is given); x and y are
                            in the axes the map projection classes give (easting and
                            northing; westing and southing for 9808, westing and northing
                            for 9826), turned so from PROJ's values in the CRS's own
                            axis order and directions (epsg_coordinateaxis), in metres
                            (times the PROJCS's unit factor).
  PROJ 9.1 converts neither EPSG 9826 nor 9830 (cs2cs prints "*"); their points
  come from cct with the same projection in PROJ's terms, on the ellipsoid of the
  text (its a and 1/f):
    9826: cct -d 9 +proj=lcc +lat_1=<lat0> +lat_0=<lat0> +lon_0=<lon0> +k_0=<k0>
          +x_0=<-FE> +y_0=<FN> +a=<a> +rf=<rf> +axis=wnu
          (the west axis negates x_0 + X, so x_0 is -FE: W = FE - X)
    9830: cct -d 9 +proj=stere +lat_0=<+-90> +lat_ts=<phiF> +lon_0=<lon0> +x_0=<EF>
          +y_0=<NF - y0> +a=<a> +rf=<rf>, y0 being the northing of (lon0, phiF)
          with y_0=0 (variant C is variant B moved so that the false origin lies
          on the standard parallel)
  proj_wkt1_esri_breadth.txt  the same for ESRI's WKT1 of the first ten codes of each
                            method: projinfo -o WKT1_ESRI --single-line -q EPSG:<code>
                            (same points: the conversion is the same), and of the codes
                            projinfo cannot write as WKT1_GDAL (EPSG 1051, Michigan),
                            whose points are made from that text and the dataset's
                            geographic CRS
  Codes that projinfo cannot write as WKT1 are listed in the points file's header.
"""
import re
import sqlite3
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# EPSG methods the projection factory claims, and 1027 (Lambert Azimuthal Equal
# Area (Spherical)), which PROJ writes under the name of 9820 on a spherical datum.
METHODS = [9801, 9802, 9803, 1051, 9826, 9804, 9805, 1044, 1024, 9807, 9808, 9806,
           9812, 9815, 9822, 9820, 9809, 9810, 9829, 9830, 9811, 9818, 1028, 1029, 1027]


def run(args, text=''):
    return subprocess.run(args, input=text, capture_output=True, text=True)


def points_in(south, north, west, east):
    if east < west:
        east += 360.0
    out = []
    for fx, fy in ((0.5, 0.5), (0.25, 0.3), (0.75, 0.7)):
        lon = west + fx * (east - west)
        lat = south + fy * (north - south)
        if lon > 180.0:
            lon -= 360.0
        out.append((lon, max(-89.0, min(89.0, lat))))
    return out


def east_north(axes, a, b):
    """PROJ's values (a, b), in the CRS's axis order and directions (EPSG dataset:
    epsg_coordinateaxis), as (easting, northing). A plain direction decides; the
    polar systems' "North along 90°E" kind go by their abbreviation (E, N),
    else by order."""
    e = n = None
    for (orientation, abbreviation), v in zip(axes, (a, b)):
        o = orientation.lower()
        if o in ('east', 'west'):
            e = v if o == 'east' else -v
        elif o in ('north', 'south'):
            n = v if o == 'north' else -v
        elif abbreviation.upper().startswith('E'):
            e = v
        elif abbreviation.upper().startswith('N'):
            n = v
    if e is None or n is None:
        return a, b
    return e, n


def library_axes(method, e, n):
    """The axes the map projection classes give: westing and southing for
    EPSG 9808, westing and northing for 9826, else easting and northing."""
    if method == 9808:
        return -e, -n
    if method == 9826:
        return -e, n
    return e, n


def parameter(text, name):
    return float(re.search(r'PARAMETER\["%s",([-0-9.eE]+)\]' % name, text).group(1))


def cct(args, local):
    inp = ''.join('%.12f %.12f 0 0\n' % (l, lat) for l, lat in local)
    out = run(['cct', '-d', '9'] + args, inp).stdout.splitlines()
    return [tuple(map(float, line.split()[:2])) for line in out]


def cct_points(method, text, local):
    """(x, y) easting first, or None, for the methods cs2cs cannot convert."""
    a, rf = re.search(r'SPHEROID\["[^"]*",([-0-9.eE]+),([-0-9.eE]+)', text).groups()
    ellipsoid = ['+a=' + a, '+rf=' + rf]
    if method == 9826:
        lat0 = parameter(text, 'Latitude of natural origin')
        args = ['+proj=lcc', '+lat_1=%r' % lat0, '+lat_0=%r' % lat0,
                '+lon_0=%r' % parameter(text, 'Longitude of natural origin'),
                '+k_0=%r' % parameter(text, 'Scale factor at natural origin'),
                '+x_0=%r' % -parameter(text, 'False easting'), '+y_0=%r' % parameter(text, 'False northing'),
                '+axis=wnu'] + ellipsoid
        return args, cct(args, local)
    if method == 9830:
        phi_f = parameter(text, 'Latitude of standard parallel')
        lon0 = parameter(text, 'Longitude of origin')
        base = ['+proj=stere', '+lat_0=%d' % (90 if phi_f > 0 else -90), '+lat_ts=%r' % phi_f, '+lon_0=%r' % lon0]
        y0 = cct(base + ['+x_0=0', '+y_0=0'] + ellipsoid, [(lon0, phi_f)])[0][1]
        args = base + ['+x_0=%r' % parameter(text, 'Easting at false origin'),
                       '+y_0=%r' % (parameter(text, 'Northing at false origin') - y0)] + ellipsoid
        return args, cct(args, local)
    return None, None


def one(row):
    code, method, south, north, west, east, axes, source_geographic = row
    r = run(['projinfo', '-o', 'WKT1_GDAL', '--single-line', '-q', 'EPSG:%d' % code])
    text = r.stdout.strip()
    esri = None
    if r.returncode != 0 or not text.startswith('PROJCS['):
        error = 'projinfo: ' + (r.stderr.strip() or r.stdout.strip()).splitlines()[0]
        # ESRI's WKT1 of the same system (EPSG 1051 has none in WKT1_GDAL)
        # gets the points; its GEOGCS carries no code: the dataset's.
        esri = run(['projinfo', '-o', 'WKT1_ESRI', '--single-line', '-q', 'EPSG:%d' % code]).stdout.strip()
        if not esri.startswith('PROJCS['):
            return code, method, None, [], error, None
        text, geographic = esri, str(source_geographic)
    else:
        error = None
    head = text[:text.index('PROJECTION[')]
    if esri is None:
        geographic = re.findall(r'AUTHORITY\["EPSG","(\d+)"\]', head)[-1]
    primem = float(re.search(r'PRIMEM\["[^"]*",([-0-9.eE]+)', head).group(1))
    linear = float(re.findall(r'UNIT\["[^"]*",([-0-9.eE]+)', text[text.index('PROJECTION['):])[-1])
    pts = points_in(south, north, west, east)
    # Longitudes from the geographic CRS's own prime meridian.
    local = []
    for lon, lat in pts:
        l = lon - primem
        if l > 180.0:
            l -= 360.0
        if l < -180.0:
            l += 360.0
        local.append((l, lat))
    # cs2cs reads geographic input in degrees whatever the CRS's unit (grads
    # for the NTF (Paris) systems), from the CRS's prime meridian.
    inp = ''.join('%.12f %.12f\n' % (lat, l) for l, lat in local)
    rows = []
    args, xy = cct_points(method, text, local)
    if xy is not None:
        # cct gives metres, easting-axis first.
        rows.append('# %d: cct -d 9 %s' % (code, ' '.join(args)))
        for (l, lat), (x, y) in zip(local, xy):
            rows.append('%d %d %.10f %.10f %.6f %.6f' % (code, method, l, lat, x, y))
        return code, method, text, rows, None, None
    r = run(['cs2cs', '-d', '9', 'EPSG:' + geographic, 'EPSG:%d' % code], inp)
    for (l, lat), line in zip(local, r.stdout.splitlines()):
        a, b = line.split()[:2]
        if a == '*' or b == '*':
            continue
        x, y = library_axes(method, *east_north(axes, float(a), float(b)))
        rows.append('%d %d %.10f %.10f %.6f %.6f' % (code, method, l, lat, x * linear, y * linear))
    if esri is not None:
        return code, method, None, rows, error, esri
    return code, method, text, rows, None, None


def main():
    db = sqlite3.connect(sys.argv[1])
    q = ('select c.coord_ref_sys_code, o.coord_op_method_code, a.area_south_bound_lat, a.area_north_bound_lat, '
         'a.area_west_bound_lon, a.area_east_bound_lon from epsg_coordinatereferencesystem c '
         'join epsg_coordoperation o on o.coord_op_code = c.projection_conv_code '
         'join epsg_area a on a.area_code = c.area_of_use_code '
         "where c.coord_ref_sys_kind = 'projected' and c.deprecated = 0 and o.coord_op_method_code in (%s) "
         'order by 1' % ','.join(map(str, METHODS)))
    rows = []
    for row in db.execute(q).fetchall():
        axes = db.execute('select a.coord_axis_orientation, a.coord_axis_abbreviation from epsg_coordinateaxis a '
                          'join epsg_coordinatereferencesystem c on c.coord_sys_code = a.coord_sys_code '
                          'where c.coord_ref_sys_code = ? order by a.coord_axis_order', (row[0],)).fetchall()
        source = db.execute('select source_geogcrs_code from epsg_coordinatereferencesystem '
                            'where coord_ref_sys_code = ?', (row[0],)).fetchone()[0]
        rows.append(tuple(row) + (axes, source))
    with ThreadPoolExecutor(3) as pool:
        results = list(pool.map(one, rows))
    sample, per_method = [], {}
    for code, method, text, pts, error, esri_only in results:
        if text is not None and per_method.get(method, 0) < 10:
            per_method[method] = per_method.get(method, 0) + 1
            sample.append(code)
    with ThreadPoolExecutor(3) as pool:
        esri = list(pool.map(lambda code: (code, run(['projinfo', '-o', 'WKT1_ESRI', '--single-line', '-q',
                                                       'EPSG:%d' % code]).stdout.strip()), sample))
    with open('proj_wkt1_esri_breadth.txt', 'w') as f:
        f.write('# PROJ 9.1.1 ESRI WKT1 of the first ten EPSG projected CRSs of each supported method; made by\n'
                '# make_breadth.py: projinfo -o WKT1_ESRI --single-line -q EPSG:<code>\n')
        esri += [(code, esri_only) for code, method, text, pts, error, esri_only in results if esri_only]
        f.write('\n'.join('%d\t%s' % (code, text) for code, text in sorted(esri) if text.startswith('PROJCS['))
                + '\n')
    texts, points, failed = [], [], []
    for code, method, text, pts, error, esri_only in results:
        if text is None:
            failed.append('#   EPSG:%d (method %d): %s%s' % (code, method, error,
                                                             '; points for its WKT1_ESRI text' if esri_only else ''))
        else:
            texts.append('%d\t%s' % (code, text))
        points.extend(pts)
    with open('proj_wkt1_breadth.txt', 'w') as f:
        f.write('# PROJ 9.1.1 WKT1 of the EPSG projected CRSs of the supported methods; made by make_breadth.py:\n'
                '# projinfo -o WKT1_GDAL --single-line -q EPSG:<code>\n')
        f.write('\n'.join(texts) + '\n')
    head = ['# PROJ 9.1.1 coordinates for the texts of proj_wkt1_breadth.txt; made by make_breadth.py.',
            '# Per CRS: echo "<lat> <lon>" | cs2cs -d 9 EPSG:<geographic of the GEOGCS> EPSG:<code>',
            '# at three points of the area of use (EPSG dataset bounds); lon from the CRS prime meridian.',
            '# %d CRSs of the supported methods; projinfo wrote WKT1 for %d; not written:' % (len(rows), len(texts))]
    with open('proj_breadth_points.txt', 'w') as f:
        f.write('\n'.join(head + failed + ['# code method lon lat x y'] + points) + '\n')


main()
