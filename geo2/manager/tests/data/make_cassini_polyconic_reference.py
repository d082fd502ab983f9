#!/usr/bin/python3
"""cs2cs's values of the registry's Cassini-Soldner and American Polyconic
CRS that the registry's own table (epsg_cs2cs_cassini_polyconic.txt there)
leaves out, from PROJ 9.1.1. Run in this folder:

    /usr/bin/python3 make_cassini_polyconic_reference.py ../../../../data/epsg/EPSGGeodeticDataset.db > cassini_polyconic_reference.txt

Rows as in the registry's table: code, base CRS, longitude, latitude (degrees
in the base CRS, east of its own prime meridian), easting, northing (the
CRS's own unit, easting first whatever its axis order: a westing and a
southing negated), unit factor (metres per unit), each moved by
    echo "<lat> <lon>" | cs2cs -f %.6f EPSG:<base> EPSG:<code>
at the middle of the CRS's area of use and at a quarter of it.
"""
import math
import sqlite3
import subprocess
import sys

CODES = [2099, 3377, 3378, 3379, 3380, 3381, 3382, 3383, 3384, 3385, 5472, 29100, 2066, 3407, 3366, 8044, 8045]


def sexagesimal(value):
    # The dataset's unit 9110: sign DDD.MMSSsss.
    sign = -1.0 if value < 0 else 1.0
    value = abs(value)
    degrees = math.floor(value + 1e-12)
    minutes = math.floor((value - degrees) * 100 + 1e-9)
    seconds = ((value - degrees) * 100 - minutes) * 100
    return sign * (degrees + minutes / 60.0 + seconds / 3600.0)


def main():
    db = sqlite3.connect(sys.argv[1])
    print("# code base lon lat easting northing factor; echo \"lat lon\" | cs2cs -f %.6f EPSG:<base> "
          "EPSG:<code>, PROJ 9.1.1 (make_cassini_polyconic_reference.py)")
    for code in CODES:
        base, cs, south, north, west, east, factor, pm, pm_unit = db.execute(
            "SELECT c.source_geogcrs_code, s.coord_sys_name, a.area_south_bound_lat, a.area_north_bound_lat, "
            "a.area_west_bound_lon, a.area_east_bound_lon, u.factor_b / u.factor_c, p.greenwich_longitude, "
            "p.uom_code FROM epsg_coordinatereferencesystem c JOIN epsg_coordinatesystem s ON "
            "s.coord_sys_code = c.coord_sys_code JOIN epsg_area a ON a.area_code = c.area_of_use_code "
            "JOIN epsg_coordinateaxis x ON x.coord_sys_code = c.coord_sys_code AND x.coord_axis_order = 1 "
            "JOIN epsg_unitofmeasure u ON u.uom_code = x.uom_code "
            "JOIN epsg_coordinatereferencesystem b ON b.coord_ref_sys_code = c.source_geogcrs_code "
            "JOIN epsg_datum d ON d.datum_code = b.datum_code "
            "JOIN epsg_primemeridian p ON p.prime_meridian_code = d.prime_meridian_code "
            "WHERE c.coord_ref_sys_code = ?", (code,)).fetchone()
        meridian = sexagesimal(pm) if pm_unit == 9110 else pm
        north_first = "Axes: northing" in cs
        south_west = "Axes: southing, westing" in cs
        for fx, fy in ((0.5, 0.5), (0.25, 0.3)):
            lon = west + (east - west) * fx - meridian
            lat = south + (north - south) * fy
            out = subprocess.run(["cs2cs", "-f", "%.6f", "EPSG:%d" % base, "EPSG:%d" % code],
                                 input="%.10f %.10f\n" % (lat, lon), capture_output=True, text=True,
                                 check=True).stdout
            a, b = out.split()[:2]
            x, y = (b, a) if north_first else (a, b)
            if south_west:
                x, y = "%.6f" % -float(b), "%.6f" % -float(a)
            print("%d %d %.10f %.10f %s %s %.15g" % (code, base, lon, lat, x, y, factor))


main()
