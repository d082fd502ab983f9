#!/usr/bin/python3
"""Reference heights on a small triangle mesh for the network source tests.

Made with:  /usr/bin/python3 geoid/tests/data/make_tin_reference.py > geoid/tests/data/tin_plane_reference.txt

The mesh (points with heights, triangles as 0-based point indices) is
written first; then query positions with the height of the plane through
the corners of the triangle that holds them (numpy's linear solver), or
-999.0 where no triangle holds the position. The tests write the mesh as a
zmt model drawing and compare the source's values with these.
"""
import numpy as np

X0, Y0 = 512000.0, 5803000.0  # eastings and northings of a real UTM zone
points = [(0, 0, 1.0), (100, 0, 2.5), (200, 0, 1.5), (0, 100, 3.0), (100, 100, 0.5), (200, 100, 2.0)]
points = [(X0 + x, Y0 + y, z) for x, y, z in points]
# No triangle over the lower right half of the right square: positions there
# lie inside the mesh's bounds but outside the network.
triangles = [(0, 1, 4), (0, 4, 3), (1, 5, 4)]

queries = [
    ("interior", 30.0, 10.0), ("interior", 20.0, 70.0), ("interior", 130.0, 90.0), ("interior", 61.25, 33.5),
    ("edge", 50.0, 50.0), ("edge", 100.0, 40.0), ("edge", 0.0, 25.0), ("edge", 150.0, 50.0),
    ("vertex", 100.0, 100.0), ("vertex", 0.0, 0.0), ("vertex", 200.0, 100.0),
    ("outside", 180.0, 20.0), ("outside", 250.0, 50.0), ("outside", -10.0, 50.0), ("outside", 50.0, 100.5),
]


def plane_height(px, py):
    # Solved about the mesh's corner, so the large coordinates cost no digits.
    p = np.array([px - X0, py - Y0])
    for t in triangles:
        a, b, c = (np.array(points[i]) - np.array([X0, Y0, 0.0]) for i in t)
        m = np.column_stack((b[:2] - a[:2], c[:2] - a[:2]))
        u, v = np.linalg.solve(m, p - a[:2])
        if u >= -1e-12 and v >= -1e-12 and u + v <= 1 + 1e-12:
            # z = alpha x + beta y + gamma through the three corners.
            coef = np.linalg.solve(np.array([[q[0], q[1], 1.0] for q in (a, b, c)]), np.array([a[2], b[2], c[2]]))
            return float(coef @ np.array([p[0], p[1], 1.0]))
    return -999.0


print(len(points))
for x, y, z in points:
    print(f"{x:.3f} {y:.3f} {z:.6f}")
print(len(triangles))
for t in triangles:
    print(*t)
print(len(queries))
for kind, x, y in queries:
    print(f"{kind} {X0 + x:.3f} {Y0 + y:.3f} {plane_height(X0 + x, Y0 + y):.12f}")
