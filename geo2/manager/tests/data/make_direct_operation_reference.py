#!/usr/bin/python3
# Makes direct_operation_reference.txt: pairs of EPSG CRS whose datums the
# dataset joins by a direct transformation, with points where it applies
# and PROJ 9.1.1's result (the grids from Debian's proj-data):
#   cs2cs -d 10 EPSG:<source> EPSG:<target>
# A point is given on the source's geographic CRS, else at the centre of the
# two areas' overlap; a projected source takes it from EPSG:4326 by cs2cs.
# Coordinates are east or longitude first, in each CRS's own unit. The
# comment line of a pair names the first operation of
#   projinfo -s EPSG:<source> -t EPSG:<target> --spatial-test intersects --summary
#   /usr/bin/python3 make_direct_operation_reference.py ../../../../data/epsg/EPSGGeodeticDataset.db \
#       > direct_operation_reference.txt
import sqlite3
import subprocess
import sys

db = sqlite3.connect(sys.argv[1] if len(sys.argv) > 1 else "../../../../data/epsg/EPSGGeodeticDataset.db")
first_axis = dict(db.execute("select coord_sys_code, coord_axis_orientation from epsg_coordinateaxis "
                             "where coord_axis_order = 1").fetchall())

# source, target, points on the source's geographic CRS (lon, lat) or none
PAIRS = [
    (4314, 4258, [(10.0, 51.0), (12.0, 49.0)]),
    (4275, 4171, [(2.5, 47.0), (-1.55, 47.22)]),
    (4275, 2154, [(2.5, 47.0), (-1.55, 47.22), (5.37, 43.3)]),
    (4171, 4275, [(2.5, 47.0), (5.37, 43.3)]),
    (4289, 4230, [(5.387206, 52.155172), (6.5, 53.0)]),
    (4230, 4289, [(5.3880556858, 52.1549642052)]),
    (32015, 3857, None),
    (32015, 32618, None),
    (3034, 28992, None),
    (23031, 28992, None),
    (21037, 32737, None),
]


def crs_row(code):
    return db.execute("select c.coord_ref_sys_code, c.coord_sys_code, a.area_west_bound_lon, a.area_east_bound_lon, "
                      "a.area_south_bound_lat, a.area_north_bound_lat, c.coord_ref_sys_kind "
                      "from epsg_coordinatereferencesystem c join epsg_area a on a.area_code = c.area_of_use_code "
                      "where c.coord_ref_sys_code = ?", (code,)).fetchone()


def north_first(cs):
    return first_axis.get(cs, "east").lower() in ("north", "south")


def cs2cs(source, target, x, y):
    out = subprocess.run(["cs2cs", "-d", "10", "EPSG:%d" % source, "EPSG:%d" % target], input="%r %r\n" % (x, y),
                         capture_output=True, text=True).stdout.split()
    return float(out[0]), float(out[1])


def first_operation(source, target):
    out = subprocess.run(["projinfo", "-s", "EPSG:%d" % source, "-t", "EPSG:%d" % target, "--spatial-test",
                          "intersects", "--summary"], capture_output=True, text=True).stdout.splitlines()
    return out[1] if len(out) > 1 else "none"


def main():
    print("# source_target<TAB>x y 0 -> x' y' 0, east first (PROJ 9.1.1 cs2cs -d 10): make_direct_operation_reference.py")
    for source, target, points in PAIRS:
        a, b = crs_row(source), crs_row(target)
        print("# %d -> %d: %s" % (source, target, first_operation(source, target)))
        if points is None:
            lon = (max(a[2], b[2]) + min(a[3], b[3])) / 2.0
            lat = (max(a[4], b[4]) + min(a[5], b[5])) / 2.0
            on_source = cs2cs(4326, source, lat, lon)
            on_source = (on_source[1], on_source[0]) if north_first(a[1]) else on_source
            points = [on_source]
        for x, y in points:
            moved = cs2cs(source, target, *((y, x) if north_first(a[1]) else (x, y)))
            u, v = (moved[1], moved[0]) if north_first(b[1]) else moved
            print("%d_%d\t%.10f %.10f 0 -> %.10f %.10f 0" % (source, target, x, y, u, v))


if __name__ == "__main__":
    main()
