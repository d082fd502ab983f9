#!/usr/bin/env python3
"""Writes the WKT 1 corpus of the geo2 WKT tests with PROJ's projinfo.

Run from this folder: python3 make_corpus.py
Each CRS is written as corpus/<code>.gdal.wkt (projinfo EPSG:<code> -o WKT1_GDAL
--boundcrs-to-wgs84 -q) and corpus/<code>.esri.wkt (-o WKT1_ESRI), where
projinfo can write that form. Then projinfo is given the text with the
white space outside quotes removed (the form the trees write back) and must
describe the same CRS as for the source (its PROJJSON compared); the verdict
goes to corpus/MANIFEST, one line per text: file, "same" or "differs".
"""
import pathlib
import re
import subprocess

CODES = [
    # geographic 2D
    4326, 4258, 4230, 4269, 4267, 4277, 4283, 4617, 4674, 4612, 4301, 4322, 4807, 4314, 4149, 4148, 4167, 4818,
    # geocentric
    4978, 4936, 4328,
    # transverse Mercator, UTM and Gauss-Krüger
    32631, 32632, 32719, 25832, 26915, 26715, 27700, 2100, 31467, 31468, 3067, 3006, 2180, 2193, 23031, 3003,
    2039, 3414, 31466, 22275, 2046,
    # Lambert conic conformal (1SP, 2SP, Belgium), and US foot grids
    2154, 3034, 27572, 31370, 3112, 2227, 2263, 3347,
    # Mercator, pseudo-Mercator, equidistant cylindrical
    3395, 3857, 3994, 4087, 3832,
    # azimuthal, stereographic, oblique stereographic, polar stereographic
    3035, 3413, 3031, 28992, 3844, 2200, 32661, 5041, 3408,
    # oblique Mercator (Hotine), Swiss, Krovak
    2056, 21781, 3078, 29873, 5514, 2065, 3375, 3376,
    # Albers, cylindrical equal area, Cassini, New Zealand map grid, RSO
    3577, 5070, 6933, 3005, 2314, 30200, 27200, 3168,
    # more datums with TOWGS84
    26591, 3004, 2062, 23032, 4230, 2393, 3301, 3346, 3059, 3763, 3120, 2400,
    # vertical and compound
    5703, 5701, 7405, 7415, 5972, 9518, 3901, 6190, 2157,
]

def projinfo(args):
    r = subprocess.run(["projinfo", *args], capture_output=True, text=True)
    return r.returncode, r.stdout

def compact(text):
    # White space outside double quotes dropped.
    out, quoted = [], False
    for c in text:
        if c == '"':
            quoted = not quoted
        if quoted or not c.isspace():
            out.append(c)
    return "".join(out)

def main():
    folder = pathlib.Path("corpus")
    folder.mkdir(exist_ok=True)
    manifest = []
    seen = set()
    for code in CODES:
        if code in seen:
            continue
        seen.add(code)
        for form, option in (("gdal", "WKT1_GDAL"), ("esri", "WKT1_ESRI")):
            rc, text = projinfo([f"EPSG:{code}", "-o", option, "--boundcrs-to-wgs84", "-q"])
            text = text.strip()
            if rc != 0 or not text or "ERROR" in text or not re.match(r"^[A-Z_]+\[", text):
                continue
            name = f"{code}.{form}.wkt"
            (folder / name).write_text(text + "\n")
            _, a = projinfo([text, "-o", "PROJJSON", "-q"])
            _, b = projinfo([compact(text), "-o", "PROJJSON", "-q"])
            manifest.append(f"{name} {'same' if a == b and a else 'differs'}")
    header = [
        "# Made by: python3 make_corpus.py (projinfo of Debian's proj-bin "
        + subprocess.run(["dpkg-query", "-W", "-f=${Version}", "proj-bin"], capture_output=True, text=True).stdout
        + ", EPSG data of its proj-data)",
        "# file  verdict of projinfo on the text without white space outside quotes",
    ]
    (folder / "MANIFEST").write_text("\n".join(header + manifest) + "\n")

if __name__ == "__main__":
    main()
