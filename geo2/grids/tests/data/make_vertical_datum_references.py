#!/usr/bin/python3
# Reference heights of the vertical datum operation test, made with PROJ's
# cct on Debian's egm96_15.gtx. Made with:
#   /usr/bin/python3 make_vertical_datum_references.py /usr/share/proj
# Writes vertical_datum_references.txt beside this script, one point a line:
#   easting northing h lon lat fwd_h inv_h
# easting, northing from  cct -d 6 +proj=utm +zone=32 +ellps=WGS84  (lon lat in degrees),
# fwd_h from  cct -d 9 +proj=vgridshift +grids=egm96_15.gtx  and inv_h the same with -I.
import os, subprocess, sys
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
proj = sys.argv[1]
rng = np.random.default_rng(20270117)

def cct(args, pts):
    text = "".join(" ".join(repr(float(c)) for c in p) + "\n" for p in pts)
    out = subprocess.run(["cct"] + args, input=text, capture_output=True, text=True, check=True).stdout
    return [[float(x) for x in line.split()[:3]] for line in out.splitlines() if line.strip()]

lon = rng.uniform(5.0, 13.0, 200)
lat = rng.uniform(-79.0, 83.0, 200)
h = rng.uniform(-100.0, 1000.0, 200)
pts = list(zip(lon, lat, h))
grid = "+grids=" + os.path.join(proj, "egm96_15.gtx")
utm = cct(["-d", "6", "+proj=utm", "+zone=32", "+ellps=WGS84"], pts)
fwd = cct(["-d", "9", "+proj=vgridshift", grid], pts)
inv = cct(["-d", "9", "-I", "+proj=vgridshift", grid], pts)
with open(os.path.join(here, "vertical_datum_references.txt"), "w") as f:
    for p, u, a, b in zip(pts, utm, fwd, inv):
        f.write("%.6f %.6f %.9f %.12f %.12f %.9f %.9f\n" % (u[0], u[1], p[2], p[0], p[1], a[2], b[2]))
