#!/usr/bin/env python3
"""Reference values for the identification of the registry's own texts and
for the Cassini-Soldner and American Polyconic CRS texts in every style,
from PROJ 9.1.1 (Debian 12). Run in this folder:

    python3 epsg_make_identify_reference.py ../../../../../data/epsg/EPSGGeodeticDataset.db

epsg_proj_polar_wkt1.txt: code, tab, PROJ's WKT1 of the CRS
    (projinfo -o WKT1_GDAL --single-line -q EPSG:<code>).
epsg_cs2cs_cassini_polyconic.txt: code, base CRS, longitude, latitude
    (degrees), easting, northing (the CRS's own unit), unit factor (metres per
    unit, from the dataset), moved by
    echo "<lat> <lon>" | cs2cs -f %.6f EPSG:<base> EPSG:<code>
    (easting and northing in that order whatever the CRS's axis order).
epsg_cs2cs_korea_belts.txt: the Tokyo 1892 and Korean 1985 belts moved from
    one Tokyo 1892 point, by cs2cs -f %.4f EPSG:5132 EPSG:<code>.
"""
import sqlite3
import subprocess
import sys

POLAR = [3995, 5890, 3275]
CASSINI_POLYCONIC = [2314, 3068, 3140, 4390, 4391, 4392, 4393, 4394, 4395, 4396, 4397, 4398, 5530, 5880, 24500,
                     28191, 28193, 29101, 30200]


def run(args, text=None):
    return subprocess.run(args, input=text, capture_output=True, text=True, check=True).stdout


def main():
    db = sqlite3.connect(sys.argv[1])
    with open("epsg_proj_polar_wkt1.txt", "w") as out:
        out.write("# projinfo -o WKT1_GDAL --single-line -q EPSG:<code>, PROJ 9.1.1\n")
        for code in POLAR:
            text = run(["projinfo", "-o", "WKT1_GDAL", "--single-line", "-q", "EPSG:%d" % code]).strip()
            out.write("%d\t%s\n" % (code, text))
    with open("epsg_cs2cs_cassini_polyconic.txt", "w") as out:
        out.write("# code base lon lat easting northing factor; echo \"lat lon\" | cs2cs -f %.6f EPSG:<base> "
                  "EPSG:<code>, PROJ 9.1.1\n")
        for code in CASSINI_POLYCONIC:
            base, cs, south, north, west, east, factor = db.execute(
                "SELECT c.source_geogcrs_code, s.coord_sys_name, a.area_south_bound_lat, a.area_north_bound_lat, "
                "a.area_west_bound_lon, a.area_east_bound_lon, u.factor_b / u.factor_c "
                "FROM epsg_coordinatereferencesystem c JOIN epsg_coordinatesystem s ON "
                "s.coord_sys_code = c.coord_sys_code JOIN epsg_area a ON a.area_code = c.area_of_use_code "
                "JOIN epsg_coordinateaxis x ON x.coord_sys_code = c.coord_sys_code AND x.coord_axis_order = 1 "
                "JOIN epsg_unitofmeasure u ON u.uom_code = x.uom_code WHERE c.coord_ref_sys_code = ?",
                (code,)).fetchone()
            north_first = "Axes: northing" in cs
            for fx, fy in ((0.5, 0.5), (0.25, 0.3), (0.75, 0.8)):
                lon = west + (east - west) * fx
                lat = south + (north - south) * fy
                a, b = run(["cs2cs", "-f", "%.6f", "EPSG:%d" % base, "EPSG:%d" % code],
                           "%.10f %.10f\n" % (lat, lon)).split()[:2]
                x, y = (b, a) if north_first else (a, b)
                out.write("%d %d %.10f %.10f %s %s %.15g\n" % (code, base, lon, lat, x, y, factor))
    with open("epsg_cs2cs_korea_belts.txt", "w") as out:
        out.write("# code easting northing; echo \"37.5 127.0\" | cs2cs -f %.4f EPSG:5132 EPSG:<code>, "
                  "PROJ 9.1.1 (easting first whatever the CRS's axis order)\n")
        for code in (5169, 5170, 5171, 5172, 2096, 2097, 2098, 5167):
            a, b = run(["cs2cs", "-f", "%.4f", "EPSG:5132", "EPSG:%d" % code], "37.5 127.0\n").split()[:2]
            cs = db.execute("SELECT s.coord_sys_name FROM epsg_coordinatereferencesystem c JOIN "
                            "epsg_coordinatesystem s ON s.coord_sys_code = c.coord_sys_code WHERE "
                            "c.coord_ref_sys_code = ?", (code,)).fetchone()[0]
            x, y = (b, a) if "Axes: northing" in cs else (a, b)
            out.write("%d %s %s\n" % (code, x, y))


main()
