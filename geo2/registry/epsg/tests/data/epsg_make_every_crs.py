#!/usr/bin/env python3
"""Makes epsg_proj_every_crs.txt: PROJ's WKT1_GDAL and WKT1_ESRI texts of
every current (not deprecated) projected, geographic 2D and geographic 3D
CRS of the dataset, without AUTHORITY elements, as written by
    projinfo -o WKT1_GDAL|WKT1_ESRI --single-line -q EPSG:c
(geographic 3D CRS in GDAL's form: --allow-ellipsoidal-height-as-vertical-crs);
a CRS PROJ writes no text of in a dialect has no row of it. To keep the file
small each distinct GEOGCS is written once, on a line
    G <TAB> n <TAB> GEOGCS[...]
and the texts hold "@n" in its place:
    code <TAB> dialect <TAB> text
Run in this folder: /usr/bin/python3 epsg_make_every_crs.py (PROJ 9.1.1; the
dataset of data/epsg for the codes).
"""
import multiprocessing
import os
import sqlite3
import subprocess

from epsg_make_changed_texts import parse, strip, write

HERE = os.path.dirname(os.path.abspath(__file__))
DATASET = os.path.join(HERE, "../../../../../data/epsg/EPSGGeodeticDataset.db")
OUT = os.path.join(HERE, "epsg_proj_every_crs.txt")
DIALECTS = ("WKT1_GDAL", "WKT1_ESRI")


def texts(row):
    code, kind = row
    options = ["--allow-ellipsoidal-height-as-vertical-crs"] if kind == "geographic 3D" else []
    found = []
    for dialect in DIALECTS:
        out = subprocess.run(["projinfo", "-o", dialect, "--single-line", "-q", *options, "EPSG:%d" % code],
                             capture_output=True, text=True)
        text = out.stdout.strip()
        if out.returncode == 0 and text.startswith(("PROJCS[", "GEOGCS[", "COMPD_CS[")):
            found.append((code, dialect, write(strip(parse(text), {"AUTHORITY"}))))
    return found


def geogcs_span(text):
    """Where the text's GEOGCS starts and ends."""
    start = text.find("GEOGCS[")
    depth = 0
    for at in range(start, len(text)):
        depth += {"[": 1, "]": -1}.get(text[at], 0)
        if depth == 0 and text[at] == "]":
            return start, at + 1
    raise ValueError(text)


def main():
    db = sqlite3.connect("file:%s?mode=ro" % DATASET, uri=True)
    rows = db.execute("SELECT coord_ref_sys_code, coord_ref_sys_kind FROM epsg_coordinatereferencesystem WHERE "
                      "deprecated = 0 AND coord_ref_sys_kind IN ('projected', 'geographic 2D', 'geographic 3D') "
                      "ORDER BY coord_ref_sys_code").fetchall()
    with multiprocessing.Pool(2) as pool:
        found = [t for texts_of_code in pool.map(texts, rows, chunksize=20) for t in texts_of_code]
    geogcs = {}
    lines = ["# Made by epsg_make_every_crs.py (projinfo -o WKT1_GDAL|WKT1_ESRI --single-line -q "
             "[--allow-ellipsoidal-height-as-vertical-crs] EPSG:c, AUTHORITY removed, PROJ 9.1.1)",
             "# G <TAB> n <TAB> GEOGCS written as @n in the texts; code <TAB> dialect <TAB> text"]
    body = []
    for code, dialect, text in found:
        start, end = geogcs_span(text)
        part = text[start:end]
        if part not in geogcs:
            geogcs[part] = len(geogcs)
            lines.append("G\t%d\t%s" % (geogcs[part], part))
        body.append("%d\t%s\t%s@%d%s" % (code, dialect, text[:start], geogcs[part], text[end:]))
    with open(OUT, "w") as out:
        out.write("\n".join(lines + body) + "\n")


if __name__ == "__main__":
    main()
