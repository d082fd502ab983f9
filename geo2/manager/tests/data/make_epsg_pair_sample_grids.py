#!/usr/bin/python3
# Makes epsg_pair_sample_grids.txt: the pairs of epsg_pair_sample.txt whose
# PROJ 9.1.1 result takes a grid of proj-data, and the grids. A pair is
# listed where cs2cs -d 10 EPSG:<source> EPSG:<target> puts the sample's
# point more than 1 mm elsewhere once proj-data's grids are hidden
# (PROJ_DATA a folder that holds only proj.db and proj.ini); its grids are
# the files of proj-data that the first operation of
#   projinfo -s EPSG:<source> -t EPSG:<target> --spatial-test intersects
#            --bbox <lon,lat,lon,lat of the point> -o PROJ -q
# names (+grids=, under the old name proj-data's file has, from proj.db's
# grid_alternatives).
#   /usr/bin/python3 make_epsg_pair_sample_grids.py ../../../../data/epsg/EPSGGeodeticDataset.db > epsg_pair_sample_grids.txt
# (about 3 minutes).
import math
import os
import re
import sqlite3
import subprocess
import sys
import tempfile

PROJ = "/usr/share/proj"
db = sqlite3.connect(sys.argv[1] if len(sys.argv) > 1 else "../../../../data/epsg/EPSGGeodeticDataset.db")
cs_of = dict(db.execute("select coord_ref_sys_code, coord_sys_code from epsg_coordinatereferencesystem").fetchall())
first_axis = dict(db.execute("select coord_sys_code, coord_axis_orientation from epsg_coordinateaxis "
                             "where coord_axis_order = 1").fetchall())
proj_db = sqlite3.connect(os.path.join(PROJ, "proj.db"))
kind = dict(db.execute("select coord_ref_sys_code, coord_ref_sys_kind from epsg_coordinatereferencesystem").fetchall())


# As make_epsg_pair_sample.py: a northing or latitude first is given to cs2cs first.
def north_first(code):
    return first_axis.get(cs_of[code], "east").lower() in ("north", "south")


def cs2cs(source, target, x, y, env):
    out = subprocess.run(["cs2cs", "-d", "10", "EPSG:%d" % source, "EPSG:%d" % target], input="%r %r\n" % (x, y),
                         capture_output=True, text=True, env=env).stdout.split()
    try:
        return float(out[0]), float(out[1])
    except (IndexError, ValueError):
        return None


def apart(target, a, b):
    if a is None or b is None:
        return math.inf
    if kind[target] == "projected":
        return math.hypot(a[0] - b[0], a[1] - b[1])
    return math.hypot(a[0] - b[0], a[1] - b[1]) * 111320.0


def grids(source, target, lon, lat):
    out = subprocess.run(["projinfo", "-s", "EPSG:%d" % source, "-t", "EPSG:%d" % target, "--spatial-test",
                          "intersects", "--bbox", "%r,%r,%r,%r" % (lon, lat, lon, lat), "-o", "PROJ", "-q"],
                         capture_output=True, text=True).stdout
    first = out.split("\n\n")[0]
    names = set()
    for name in re.findall(r"\+grids=([^ \n]+)", first):
        if not os.path.exists(os.path.join(PROJ, name)):
            old = proj_db.execute("select old_proj_grid_name from grid_alternatives where proj_grid_name = ?",
                                  (name,)).fetchone()
            name = old[0] if old else name
        if os.path.exists(os.path.join(PROJ, name)):
            names.add(name)
    return sorted(names)


def main():
    shown = dict(os.environ)
    hidden = dict(os.environ)
    with tempfile.TemporaryDirectory() as folder:
        for name in ("proj.db", "proj.ini"):
            os.symlink(os.path.join(PROJ, name), os.path.join(folder, name))
        shown["PROJ_DATA"] = PROJ
        hidden["PROJ_DATA"] = folder
        for env in (shown, hidden):
            env["PROJ_NETWORK"] = "OFF"
            env.pop("PROJ_LIB", None)
        print("# source target grids: the pairs of epsg_pair_sample.txt whose PROJ 9.1.1 result takes a "
              "proj-data grid: make_epsg_pair_sample_grids.py")
        for line in open("epsg_pair_sample.txt"):
            if line.startswith("#") or not line.strip():
                continue
            f = line.split()
            source, target, x, y = int(f[0]), int(f[1]), float(f[2]), float(f[3])
            cx, cy = (y, x) if north_first(source) else (x, y)
            with_grids = cs2cs(source, target, cx, cy, shown)
            without = cs2cs(source, target, cx, cy, hidden)
            if apart(target, with_grids, without) <= 1e-3:
                continue
            at = cs2cs(source, 4326, cx, cy, shown)
            lon, lat = (at[1], at[0]) if at else (0.0, 0.0)
            print("%d %d %s" % (source, target, " ".join(grids(source, target, lon, lat)) or "-"))


if __name__ == "__main__":
    main()
