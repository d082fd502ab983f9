#!/usr/bin/python3
# Makes hgridshift_BETA2007.txt and hgridshift_ntf_r93.txt: 1,000 seeded
# points inside each grid (0.05 degree from its edges), shifted forward and
# backward by PROJ's cct (9.1.1 here) on Debian's proj-data grids:
#   cct -d 12 +proj=hgridshift +grids=<grid>.gsb      (forward)
#   cct -d 12 -I +proj=hgridshift +grids=<grid>.gsb   (backward)
# Rows: longitude latitude height (degrees, metres), the forward result's
# longitude and latitude, the backward result's longitude and latitude.
import random
import subprocess

GRIDS = {
    "BETA2007": (5.5, 15.666666666666666, 47.0, 55.3),
    "ntf_r93": (-5.5, 10.0, 41.0, 52.0),
}


def run(grid, points, inverse):
    args = ["cct", "-d", "12"] + (["-I"] if inverse else []) + ["+proj=hgridshift", "+grids=%s.gsb" % grid]
    text = "".join("%.12f %.12f %.4f 0\n" % p for p in points)
    out = subprocess.run(args, input=text, capture_output=True, text=True, check=True).stdout
    return [tuple(float(w) for w in line.split()[:2]) for line in out.splitlines() if line.strip()]


for grid, (west, east, south, north) in GRIDS.items():
    rng = random.Random(20071 if grid == "BETA2007" else 93)
    m = 0.05
    points = [(rng.uniform(west + m, east - m), rng.uniform(south + m, north - m), rng.uniform(0.0, 500.0))
              for _ in range(1000)]
    forward = run(grid, points, False)
    backward = run(grid, points, True)
    with open("hgridshift_%s.txt" % grid, "w") as f:
        f.write("# cct -d 12 +proj=hgridshift +grids=%s.gsb (PROJ 9.1.1, proj-data 9.1.1), and with -I\n" % grid)
        f.write("# made by make_hgridshift_reference.py: lon lat h, forward lon lat, backward lon lat\n")
        for p, a, b in zip(points, forward, backward):
            f.write("%.12f %.12f %.4f %.12f %.12f %.12f %.12f\n" % (p + a + b))
