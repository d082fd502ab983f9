#!/usr/bin/env python3
"""PROJ's verdict on the registry's texts of the codes whose values other
readers lost or misread, from PROJ 9.1.1 (Debian 12). Run in this folder
with the built query program:

    EPSG_QUERY=../../../../../build/<folder>/tools/epsg-query/epsg_query \\
        python3 epsg_make_named_reference.py

epsg_proj_named_codes.txt, one line per record, tab-separated:
  text  CODE STYLE TEXT   the registry's text (epsg_query --dataset
                          data/epsg/EPSGGeodeticDataset.db crs CODE
                          [--style 1]), the one PROJ was given
  point CODE LON LAT XT YT XE YE
                          five points of the area of use (degrees, from
                          Greenwich), projected by
                          echo "LON LAT" | proj -f %.6f <PROJ string>
                          with the PROJ string of the text (XT YT) and of
                          EPSG:CODE (XE YE), both from
                          projinfo <CRS> -o PROJ --single-line -q
                          without +towgs84, +units, +to_meter, +vunits and
                          +type (so in metres)
  refused CODE MESSAGE    PROJ's message where it cannot read the text
  unit  CODE FACTOR       the linear unit of a vertical text, from
                          projinfo <text> -o PROJ (+vto_meter or +vunits)
"""
import os
import re
import sqlite3
import subprocess

DATASET = "../../../../../data/epsg/EPSGGeodeticDataset.db"
# Names other readers know only in the underscore style: style 1, whose
# HG_/HD_ names PROJ reads as WKT1 (GCS_/D_ names make it read ESRI's dialect,
# whose Hotine_Oblique_Mercator_Azimuth_Center has no grid angle of its own).
UNDERSCORE = [3031, 3032] + list(range(3275, 3294)) + [3411, 3412, 3413, 3976, 3995, 3996, 5890, 3410, 6933,
           2056, 2057, 8065, 21780, 21781, 21782, 23700, 29702, 29871, 29872, 29873]
# Values the texts lost: Krovak's cone axis, the chains of 3167, Colombia
# Urban's plane height.
STYLE_0 = [5221, 5514, 8353, 2065, 5513, 8352, 3167, 6244, 6247, 6275]
VERTICAL = [5754]
UNIT_VALUES = {"mm": 0.001, "m": 1.0, "ft": 0.3048, "us-ft": 0.3048006096012192}


def run(args, text=None):
    return subprocess.run(args, input=text, capture_output=True, text=True, check=True).stdout


def proj_run(args, text=None):
    done = subprocess.run(args, input=text, capture_output=True, text=True)
    if done.returncode != 0 or not done.stdout.strip():
        raise subprocess.CalledProcessError(done.returncode or 1, args, done.stdout, done.stderr)
    return done.stdout


def proj_string(crs):
    parts = proj_run(["projinfo", crs, "-o", "PROJ", "--single-line", "-q"]).split()
    return [p for p in parts if not p.startswith(("+towgs84=", "+units=", "+to_meter=", "+vunits=", "+type="))]


def area_points(db, code):
    w, s, e, n = db.execute(
        "SELECT a.area_west_bound_lon, a.area_south_bound_lat, a.area_east_bound_lon, a.area_north_bound_lat "
        "FROM epsg_coordinatereferencesystem c JOIN epsg_area a ON a.area_code = c.area_of_use_code "
        "WHERE c.coord_ref_sys_code = ?", (code,)).fetchone()
    if e < w:
        e += 360.0
    at = lambda f, g: (((w + f * (e - w) + 180.0) % 360.0) - 180.0, s + g * (n - s))
    return [at(0.5, 0.5), at(0.25, 0.25), at(0.75, 0.25), at(0.25, 0.75), at(0.75, 0.75)]


def main():
    query = os.environ["EPSG_QUERY"]
    db = sqlite3.connect("file:%s?mode=ro" % DATASET, uri=True)
    lines = []
    for code in UNDERSCORE + STYLE_0 + VERTICAL:
        style = 1 if code in UNDERSCORE else 0
        args = [query, "--dataset", DATASET, "crs", str(code)] + (["--style", "1"] if style else [])
        text = run(args).split("\n")[0]
        lines.append("text\t%d\t%d\t%s" % (code, style, text))
        if code in VERTICAL:
            definition = run(["projinfo", text, "-o", "PROJ", "--single-line", "-q"])
            factor = re.search(r"\+vto_meter=([0-9.eE+-]+)", definition)
            units = re.search(r"\+vunits=(\S+)", definition)
            value = float(factor.group(1)) if factor else UNIT_VALUES[units.group(1)]
            lines.append("unit\t%d\t%r" % (code, value))
            continue
        try:
            ours = proj_string(text)
        except subprocess.CalledProcessError as error:
            lines.append("refused\t%d\t%s" % (code, " ".join((error.stdout + error.stderr).split())))
            continue
        theirs = proj_string("EPSG:%d" % code)
        for lon, lat in area_points(db, code):
            xt, yt = run(["proj", "-f", "%.6f"] + ours, "%r %r\n" % (lon, lat)).split()[:2]
            xe, ye = run(["proj", "-f", "%.6f"] + theirs, "%r %r\n" % (lon, lat)).split()[:2]
            lines.append("point\t%d\t%.10f\t%.10f\t%s\t%s\t%s\t%s" % (code, lon, lat, xt, yt, xe, ye))
    with open("epsg_proj_named_codes.txt", "w") as out:
        out.write("# EPSG_QUERY=<built epsg_query> python3 epsg_make_named_reference.py (PROJ 9.1.1)\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
