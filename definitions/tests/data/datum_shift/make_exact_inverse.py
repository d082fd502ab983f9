# Reference values of the exact inverse of a seven-parameter shift (rotation
# model 0: M = Rz(c) Ry(b) Rx(a), x' = T + (1 + s 1e-6) M x), computed
# independently with numpy. Run: python3 make_exact_inverse.py > exact_inverse.txt
import numpy as np

def rx(a): return np.array([[1, 0, 0], [0, np.cos(a), -np.sin(a)], [0, np.sin(a), np.cos(a)]])
def ry(b): return np.array([[np.cos(b), 0, np.sin(b)], [0, 1, 0], [-np.sin(b), 0, np.cos(b)]])
def rz(c): return np.array([[np.cos(c), -np.sin(c), 0], [np.sin(c), np.cos(c), 0], [0, 0, 1]])

points = np.array([
    [3657660.66, 255768.55, 5201382.11],
    [-2694892.460, -4297426.281, 3854982.672],
    [6378137.0, 0.0, 0.0],
    [-1288320.5, 6199001.7, -838510.2],
])
# flags, unit, T (m), rotations in the unit, scale (ppm)
cases = [
    (0, 0, [100.2, -50.7, 80.3], [1.2, -0.8, 2.5], 4.5),
    (1, 1, [-565.04, -49.91, -465.84], [-1.9848, 1.7439, -9.0587], -4.0772),
    (0, 0, [10.0, 20.0, 30.0], [300.0, -200.0, 500.0], 12.0),
]
print("# case flags unit tx ty tz rx ry rz s | inverse tx ty tz s (m, ppm)")
print("# then per point: x y z on the source side, x' y' z' on the target side (m)")
for n, (flags, unit, t, r, s) in enumerate(cases):
    f = 1e-6 if unit == 1 else np.pi / 180 / 3600
    sign = -1.0 if flags == 1 else 1.0
    a, b, c = (sign * f * v for v in r)
    m = rz(c) @ ry(b) @ rx(a)
    t = np.array(t)
    k = 1 / (1 + s * 1e-6)
    ti = -k * (m.T @ t)
    si = (k - 1) * 1e6
    print("case %d %d %d %s %s %.17g | %s %.17g" % (n, flags, unit, " ".join("%.17g" % v for v in t),
          " ".join("%.17g" % v for v in r), s, " ".join("%.17g" % v for v in ti), si))
    for p in points:
        q = t + (1 + s * 1e-6) * (m @ p)
        print("point %d %s %s" % (n, " ".join("%.17g" % v for v in p), " ".join("%.17g" % v for v in q)))
