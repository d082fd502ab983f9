#!/usr/bin/python3
# Reference products and inverses of affine maps (a, b, c, d, e, f) computed as 3x3
# matrices [[a, c, e], [b, d, f], [0, 0, 1]] with numpy.
# Run: /usr/bin/python3 make_matrices.py > matrices.txt
# Each line: m1 (6 numbers) m2 (6) compose(m1, m2) = M2 @ M1 (6) inverse(m1) (6).
import numpy as np

cases = [
    ((1, 0, 0, 1, 0, 0), (2, 0, 0, 2, 10, 10)),
    ((2, 0, 0, -2, 5, 7), (0.5, 0.25, -0.25, 0.5, -3, 4)),
    ((0.8660254037844387, 0.5, -0.5, 0.8660254037844387, 100.5, -20.25), (1e-3, 0, 0, -1e-3, 0.12, 0.3)),
    ((3, 1, 2, 5, -7.5, 1.25), (-1, 2, 0.5, 0.75, 0.0625, -9)),
]

def mat(m):
    a, b, c, d, e, f = m
    return np.array([[a, c, e], [b, d, f], [0.0, 0.0, 1.0]])

def back(M):
    return (M[0, 0], M[1, 0], M[0, 1], M[1, 1], M[0, 2], M[1, 2])

for m1, m2 in cases:
    p = back(mat(m2) @ mat(m1))
    inv = back(np.linalg.inv(mat(m1)))
    print(" ".join(repr(float(v)) for v in (*m1, *m2, *p, *inv)))
