#!/usr/bin/env python3
"""Reference values for the CRS texts and the transformation search, from
PROJ 9.1.1 (Debian 12; its database holds EPSG v10.076). Run in this folder:

    python3 epsg_make_crs_reference.py

epsg_proj_crs_wkt1.txt: code, tab, PROJ's WKT1 of the CRS
    (projinfo -o WKT1_GDAL --single-line -q EPSG:<code>).
epsg_proj_towgs84.txt: code, tab, the TOWGS84 element of PROJ's bound CRS
    (projinfo EPSG:<code> --boundcrs-to-wgs84 -o WKT1_GDAL --single-line -q).
epsg_proj_crs_points.txt: code, longitude, latitude (degrees, from the CRS's
    prime meridian), x, y (metres, also for a CRS in feet), projected by
    echo "<lon> <lat>" | proj -f %.6f <PROJ string of the CRS without +pm,
    +towgs84 and +units>.
epsg_proj_operations.txt: source, target, box ("all" for none), the codes of
    projinfo -s EPSG:<source> -t EPSG:<target> --summary --spatial-test
    intersects --grid-check none [--bbox W,S,E,N] (EPSG transformations only).
"""
import re
import subprocess

WKT_CODES = [27572, 22391, 4807, 2263, 8351, 26822, 3359]
TOWGS84_CODES = [31467, 3300, 2100, 2154, 27572, 3058, 21781, 2997, 3303, 3439, 3440, 4134, 4643, 4660, 4688]
POINTS = {
    27572: [(0.0, 46.8), (-2.0, 45.5), (4.5, 48.9)],
    22391: [(9.9, 36.0), (8.5, 37.2), (11.0, 35.0)],
    2263: [(-74.0, 40.7), (-73.0, 40.9), (-72.0, 41.1)],
    26822: [(-100.0, 41.5), (-103.5, 40.5), (-96.0, 42.5)],
    3359: [(-79.0, 35.5), (-83.5, 35.2), (-76.0, 36.0)],
}
SEARCHES = [
    (4230, 4326, None), (4230, 4326, (3.0, 50.0, 9.0, 56.0)), (4230, 4326, (-10.0, 36.0, 4.0, 44.0)),
    (4277, 4326, None), (4277, 4326, (-8.8, 49.8, 1.8, 60.9)),
]


def run(args, text=None, check=True):
    return subprocess.run(args, input=text, capture_output=True, text=True, check=check).stdout


def main():
    with open("epsg_proj_crs_wkt1.txt", "w") as out:
        out.write("# projinfo -o WKT1_GDAL --single-line -q EPSG:<code>, PROJ 9.1.1\n")
        for code in WKT_CODES:
            text = run(["projinfo", "-o", "WKT1_GDAL", "--single-line", "-q", "EPSG:%d" % code]).strip()
            out.write("%d\t%s\n" % (code, text))
    with open("epsg_proj_towgs84.txt", "w") as out:
        out.write("# projinfo EPSG:<code> --boundcrs-to-wgs84 -o WKT1_GDAL --single-line -q, PROJ 9.1.1\n")
        for code in TOWGS84_CODES:
            text = run(["projinfo", "EPSG:%d" % code, "--boundcrs-to-wgs84", "-o", "WKT1_GDAL", "--single-line",
                        "-q"])
            match = re.search(r"TOWGS84\[[^\]]*\]", text)
            out.write("%d\t%s\n" % (code, match.group(0) if match else ""))
    with open("epsg_proj_crs_points.txt", "w") as out:
        out.write("# code lon lat x y; proj -f %.6f with the CRS's PROJ string (no +pm, +towgs84, +units)\n")
        for code, points in POINTS.items():
            definition = run(["projinfo", "EPSG:%d" % code, "-o", "PROJ", "--single-line", "-q"]).split()
            keep = [p for p in definition if not p.startswith(("+pm=", "+towgs84=", "+units=", "+type="))]
            for lon, lat in points:
                x, y = run(["proj", "-f", "%.6f"] + keep, "%r %r\n" % (lon, lat)).split()
                x, y = float(x), float(y)
                out.write("%d %.10f %.10f %.6f %.6f\n" % (code, lon, lat, x, y))
    with open("epsg_proj_operations.txt", "w") as out:
        out.write("# projinfo -s EPSG:<s> -t EPSG:<t> --summary --spatial-test intersects --grid-check none "
                  "[--bbox W,S,E,N]\n")
        for source, target, box in SEARCHES:
            args = ["projinfo", "-s", "EPSG:%d" % source, "-t", "EPSG:%d" % target, "--summary",
                    "--spatial-test", "intersects", "--grid-check", "none"]
            if box:
                args += ["--bbox", ",".join(repr(v) for v in box)]
            codes = sorted({int(c) for c in re.findall(r"^EPSG:(\d+),", run(args, check=False), re.M)})
            out.write("%d %d %s %s\n" % (source, target, ",".join(repr(v) for v in box) if box else "all",
                                         " ".join(str(c) for c in codes)))


main()
