#!/usr/bin/env python3
"""Makes epsg_cs2cs_geographic_3d.txt: the registry's text of every geographic
3D CRS of the dataset, in naming styles 0, 1 and 2 (as
`epsg_query crs CODE --style N` prints it) and where cs2cs moves a point 10 m above the
ellipsoid from the EPSG code into the text: `cs2cs -f %.6f EPSG:c TEXT` (PROJ
9.1.1; for the 32 CRS without a datum row of their own, which PROJ does not know,
from their source CRS, the same datum in degrees), the input in the code's axis order, the output in the order cs2cs
takes the text in (the height last). Rows:
    code <TAB> style <TAB> longitude latitude height | refused <TAB> text

Run in this folder: python3 epsg_make_geographic_3d_reference.py EPSG_QUERY
(the built tools/epsg-query/epsg_query).
"""
import multiprocessing
import os
import sqlite3
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATASET = os.path.join(HERE, "../../../../../data/epsg/EPSGGeodeticDataset.db")
OUT = os.path.join(HERE, "epsg_cs2cs_geographic_3d.txt")


def row(job):
    query, code, source, style, point = job
    made = subprocess.run([query, "--dataset", DATASET, "crs", str(code), "--style", str(style)],
                          capture_output=True, text=True)
    text = made.stdout.splitlines()[0] if made.returncode == 0 and made.stdout else ""
    if not text:
        return "%d\t%d\tno text\t\n" % (code, style)
    moved = subprocess.run(["cs2cs", "-f", "%.6f", "EPSG:%d" % source, text], input=point, capture_output=True,
                           text=True)
    values = moved.stdout.split()
    result = " ".join(values[:3]) if moved.returncode == 0 and len(values) >= 3 and "*" not in values[0] \
        else "refused"
    return "%d\t%d\t%s\t%s\n" % (code, style, result, text)


def main():
    query = os.path.abspath(sys.argv[1])
    db = sqlite3.connect(DATASET)
    rows = db.execute(
        "SELECT C.coord_ref_sys_code,A.area_south_bound_lat,A.area_north_bound_lat,A.area_west_bound_lon,"
        "A.area_east_bound_lon,X.coord_axis_orientation,CASE WHEN C.datum_code IS NULL THEN "
        "C.source_geogcrs_code ELSE C.coord_ref_sys_code END FROM epsg_coordinatereferencesystem C JOIN epsg_area A ON "
        "A.area_code=C.area_of_use_code JOIN epsg_coordinateaxis X ON X.coord_sys_code=C.coord_sys_code AND "
        "X.coord_axis_order=1 WHERE C.coord_ref_sys_kind='geographic 3D' ORDER BY 1").fetchall()
    jobs = []
    for code, south, north, west, east, first_axis, source in rows:
        if east < west:
            east += 360.0
        lon, lat = (west + east) / 2.0, (south + north) / 2.0
        if lon > 180.0:
            lon -= 360.0
        point = "%.6f %.6f 10\n" % ((lat, lon) if first_axis.lower().startswith("north") else (lon, lat))
        jobs += [(query, code, source, style, point) for style in (0, 1, 2)]
    with multiprocessing.Pool(4) as pool:
        lines = pool.map(row, jobs)
    with open(OUT, "w") as out:
        out.write("# Made by epsg_make_geographic_3d_reference.py: epsg_query crs CODE --style N, then "
                  "cs2cs -f %.6f EPSG:CODE TEXT (EPSG:SOURCE for a CRS without datum row) of the point 10 m "
                  "up at the area's centre (PROJ 9.1.1)\n")
        out.writelines(lines)


if __name__ == "__main__":
    main()
