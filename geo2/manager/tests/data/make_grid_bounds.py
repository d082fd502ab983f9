#!/usr/bin/env python3
"""Reference layouts of the grid-bounds tests (grid_bounds_reference.txt).

For each grid: the points the layout moves (the central cell, the two
edge-to-edge corners, the walks of rows + 2 and cols + 2 steps from the lower
edges), moved by PROJ 9.1.1's cs2cs; the extent is their minimum and maximum,
the cell size the mean of the central cell's two moved sides, and the output
layout follows: each side moved inward by half a cell, columns and rows
trunc(range / cell) + 1, the maxima put back on the cell grid. Run from this
folder. Lines: name xmin xmax ymin ymax cell rows cols.
"""
import math
import subprocess

GRIDS = [
    # name, cs2cs source, x_min, y_min, cell (m), rows, cols
    ("utm31n", "+proj=utm +zone=31 +datum=WGS84", 400000.0, 5300000.0, 1000.0, 80, 100),
    ("utm60n", "+proj=utm +zone=60 +datum=WGS84", 700000.0, 100000.0, 20000.0, 10, 11),
]


def move(source, points):
    text = "".join("%.6f %.6f\n" % p for p in points)
    out = subprocess.run(["cs2cs", "-f", "%.12f", *source.split(), "+to", "+proj=longlat", "+datum=WGS84"],
                         input=text, capture_output=True, text=True, check=True).stdout
    return [tuple(float(v) for v in line.split()[:2]) for line in out.splitlines()]


def layout(name, source, x_min, y_min, cell, rows, cols, wrap):
    x_max = x_min + (cols - 1) * cell
    y_max = y_min + (rows - 1) * cell
    dx = (x_max - x_min) / (cols - 1)
    dy = (y_max - y_min) / (rows - 1)
    x0 = (cols // 2) * dx + x_min
    y0 = (rows // 2) * dy + y_min
    ex0, ex1, ey0, ey1 = x_min - dx / 2, x_max + dx / 2, y_min - dy / 2, y_max + dy / 2
    walk = [(ex0, ey0), (ex1, ey1)]
    for i in range(rows + 2):
        walk += [(ex0, ey0 + i * dy), (ex1, ey0 + i * dy)]
    for j in range(cols + 2):
        walk += [(ex0 + j * dx, ey0), (ex0 + j * dx, ey1)]
    fix = (lambda p: (p[0] + 360.0 if p[0] < 0 else p[0], p[1])) if wrap else (lambda p: p)
    c0, c1 = [fix(p) for p in move(source, [(x0, y0), (x0 + dx, y0 + dy)])]
    c = (abs(c1[0] - c0[0]) + abs(c1[1] - c0[1])) / 2
    moved = [fix(p) for p in move(source, walk)]
    xmin = min(p[0] for p in moved) + c / 2
    xmax = max(p[0] for p in moved) - c / 2
    ymin = min(p[1] for p in moved) + c / 2
    ymax = max(p[1] for p in moved) - c / 2
    out_cols = int((xmax - xmin) / c) + 1
    out_rows = int((ymax - ymin) / c) + 1
    return "%s %.12f %.12f %.12f %.12f %.12f %d %d" % (
        name, xmin, (out_cols - 1) * c + xmin, ymin, int((ymax - ymin) / c) * c + ymin, c, out_rows, out_cols)


with open("grid_bounds_reference.txt", "w") as f:
    f.write("# name xmin xmax ymin ymax cell rows cols; made by make_grid_bounds.py (cs2cs, PROJ 9.1.1)\n")
    for name, source, x_min, y_min, cell, rows, cols in GRIDS:
        f.write(layout(name, source, x_min, y_min, cell, rows, cols, name == "utm60n") + "\n")
