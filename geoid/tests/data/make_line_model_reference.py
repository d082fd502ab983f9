#!/usr/bin/env python3
"""Reference values of the line model written from the SZ fixture of
test_geoid_lines.cpp: scipy's linear interpolation on the Delaunay
triangulation of the points of the model's "GEOIDPOINTS" layer.

    /usr/bin/python3 make_line_model_reference.py line_model_points.txt > line_model_reference.txt

line_model_points.txt is what the test dumps (x y z per point, every SET
entry of the layer). The probes lie in the corridor between the first and
last cross-section, away from the boundary, where every triangulation of
these points joins neighbouring cross-sections only, so the engine's and
scipy's triangles give the same values.
"""
import sys

import numpy as np
from scipy.interpolate import LinearNDInterpolator
from scipy.spatial import Delaunay

points = {}
with open(sys.argv[1]) as f:
    for line in f:
        x, y, z = map(float, line.split())
        points[(x, y)] = z
xy = np.array(list(points.keys()))
z = np.array(list(points.values()))
# Shifted to the corridor's origin so that the weights keep their digits.
origin = xy.min(axis=0)
interpolate = LinearNDInterpolator(Delaunay(xy - origin), z)
print("# x y value: scipy %s, LinearNDInterpolator on Delaunay" % __import__("scipy").__version__)
for px in (500002.5, 500007.0, 500010.0, 500013.25, 500018.0):
    for py in (6000012.5, 6000050.0, 6000099.0, 6000101.0, 6000150.0, 6000187.5):
        v = float(interpolate(px - origin[0], py - origin[1]))
        print("%.4f %.4f %.12f" % (px, py, v))
