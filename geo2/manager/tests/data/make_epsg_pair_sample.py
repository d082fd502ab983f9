#!/usr/bin/python3
# Makes epsg_pair_sample.txt: a random sample (fixed seed) of pairs of EPSG
# geographic 2D and projected CRS whose areas of use meet, a point at the
# centre of the overlap, and PROJ 9.1.1's result for it:
#   cs2cs -d 10 EPSG:<source> EPSG:<target>
# with the point on the source made by cs2cs from EPSG:4326 (coordinates
# here east or longitude first, in each CRS's own unit), and whether PROJ's
# operation for the pair is a ballpark one (projinfo -s EPSG:<source>
# -t EPSG:<target> --spatial-test intersects --summary, first line); the
# pairs named in NAMED follow the sample, made the same way.
#   /usr/bin/python3 make_epsg_pair_sample.py ../../../../data/epsg/EPSGGeodeticDataset.db > epsg_pair_sample.txt
# (about two minutes).
import random
import sqlite3
import subprocess
import sys

PAIRS = 300
db = sqlite3.connect(sys.argv[1] if len(sys.argv) > 1 else "../../../../data/epsg/EPSGGeodeticDataset.db")
rows = db.execute(
    "select c.coord_ref_sys_code, c.coord_sys_code, a.area_west_bound_lon, a.area_east_bound_lon, "
    "a.area_south_bound_lat, a.area_north_bound_lat from epsg_coordinatereferencesystem c "
    "join epsg_area a on a.area_code = c.area_of_use_code "
    "where c.deprecated = 0 and c.coord_ref_sys_kind in ('geographic 2D', 'projected') "
    "and a.area_west_bound_lon <= a.area_east_bound_lon order by c.coord_ref_sys_code").fetchall()
first_axis = dict(db.execute("select coord_sys_code, coord_axis_orientation from epsg_coordinateaxis "
                             "where coord_axis_order = 1").fetchall())


# The first axis a northing or a latitude (not the "North along 90 deg E"
# of a polar system, which cs2cs gives first as our x does).
def north_first(cs):
    return first_axis.get(cs, "east").lower() in ("north", "south")


def cs2cs(source, target, x, y):
    out = subprocess.run(["cs2cs", "-d", "10", "EPSG:%d" % source, "EPSG:%d" % target], input="%r %r\n" % (x, y),
                         capture_output=True, text=True).stdout.split()
    try:
        return float(out[0]), float(out[1])
    except (IndexError, ValueError):
        return None


def ballpark(source, target):
    out = subprocess.run(["projinfo", "-s", "EPSG:%d" % source, "-t", "EPSG:%d" % target, "--spatial-test",
                          "intersects", "--summary"], capture_output=True, text=True).stdout.splitlines()
    return int(len(out) > 1 and "ballpark" in out[1].lower())


# Pairs named beside the sample: ED50 and Madrid 1870 (Madrid), whose
# transformations (EPSG:1026-1028, a polynomial) neither library computes.
NAMED = [(4230, 4903), (4903, 4230), (23030, 2062), (2062, 23030)]


def sample_row(a, b):
    lon = (max(a[2], b[2]) + min(a[3], b[3])) / 2.0
    lat = (max(a[4], b[4]) + min(a[5], b[5])) / 2.0
    on_source = cs2cs(4326, a[0], lat, lon)
    if on_source is None:
        return None
    moved = cs2cs(a[0], b[0], *on_source)
    if moved is None:
        return None
    x, y = (on_source[1], on_source[0]) if north_first(a[1]) else on_source
    u, v = (moved[1], moved[0]) if north_first(b[1]) else moved
    return "%d %d %.10f %.10f -> %.10f %.10f %d" % (a[0], b[0], x, y, u, v, ballpark(a[0], b[0]))


def main():
    rng = random.Random(1917)
    print("# source target x y (east first) -> x' y' (PROJ 9.1.1 cs2cs -d 10) ballpark: make_epsg_pair_sample.py")
    made = 0
    while made < PAIRS:
        a = rng.choice(rows)
        meeting = [b for b in rows if b[0] != a[0] and max(a[2], b[2]) < min(a[3], b[3]) and
                   max(a[4], b[4]) < min(a[5], b[5])]
        if not meeting:
            continue
        line = sample_row(a, rng.choice(meeting))
        if line:
            print(line)
            made += 1
    named()


def named():
    by_code = {r[0]: r for r in rows}
    for a, b in NAMED:
        print(sample_row(by_code[a], by_code[b]))


if __name__ == "__main__":
    main()
