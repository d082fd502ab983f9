# Reference values of rotation model 4, model 2's linearised inverse and the
# averaged abridged Molodensky shift, computed independently with numpy from
# the formulas. Run: python3 make_shift_numpy.py > shift_numpy.txt
import numpy as np

ARCSEC = 4.84813681109536e-6
def rx(a): return np.array([[1, 0, 0], [0, np.cos(a), -np.sin(a)], [0, np.sin(a), np.cos(a)]])
def ry(b): return np.array([[np.cos(b), 0, np.sin(b)], [0, 1, 0], [-np.sin(b), 0, np.cos(b)]])
def rz(c): return np.array([[np.cos(c), -np.sin(c), 0], [np.sin(c), np.cos(c), 0], [0, 0, 1]])

points = np.array([[3657660.66, 255768.55, 5201382.11], [-2694892.460, -4297426.281, 3854982.672],
                   [6378137.0, 0.0, 0.0], [-1288320.5, 6199001.7, -838510.2]])
t = np.array([10.0, 20.0, 30.0]); r = np.array([100.0, -200.0, 300.0]) * ARCSEC; s = 12.0
print("# Helmert with T = (10, 20, 30) m, rotations (100, -200, 300) arc-seconds position vector, 12 ppm")
print("case model4  # x' = T + (1 + s) Rz Rx Ry x")
m4 = rz(r[2]) @ rx(r[0]) @ ry(r[1])
for p in points:
    print(" ".join("%.6f" % v for v in p), "->", " ".join("%.6f" % v for v in t + (1 + s * 1e-6) * (m4 @ p)))
print("case model2_inverse  # x = -T + (2 - (1 + s)) L^T x' with L the linearised matrix")
a, b, c = r
lin = np.array([[1, -c, b], [c, 1, -a], [-b, a, 1]])
for p in points:
    print(" ".join("%.6f" % v for v in p), "->", " ".join("%.6f" % v for v in -t + (1 - s * 1e-6) * (lin.T @ p)))

# Averaged abridged Molodensky, ED50 (International 1924) to WGS 84.
a1, f1 = 6378388.0, 1 / 297.0
a2, f2 = 6378137.0, 1 / 298.257223563
da, df = a2 - a1, f2 - f1
tx, ty, tz = -87.0, -98.0, -121.0
k = (1 / np.sin(ARCSEC)) / 3600 * 0.017453292519943295
def terms(a, f, g, phi, lam):
    e2 = f * (2 - f)
    sp, cp, sl, cl = np.sin(phi), np.cos(phi), np.sin(lam), np.cos(lam)
    w = 1 - e2 * sp * sp
    m = a * (1 - e2) / w ** 1.5
    n = a / np.sqrt(w)
    hz = tx * cl + ty * sl
    return np.array([(tz * cp - hz * sp + 2 * g * sp * cp) / m, (ty * cl - tx * sl) / (n * cp),
                     tz * sp + hz * cp + g * sp * sp - da])
g1 = f1 * da + a1 * df; g2 = f2 * da + a2 * df
def shift(phi, lam, h, forward):
    if forward:
        A = terms(a1, f1, g1, phi, lam); B = terms(a2, f2, g2, phi + k * A[0], lam + k * A[1]); sg = 1
    else:
        A = terms(a2, f2, g2, phi, lam); B = terms(a1, f1, g1, phi - k * A[0], lam - k * A[1]); sg = -1
    return phi + sg * k * (A[0] + B[0]) / 2, lam + sg * k * (A[1] + B[1]) / 2, h + sg * (A[2] + B[2]) / 2
print("# Averaged abridged Molodensky, International 1924 to WGS 84, T = (-87, -98, -121) m")
print("# latitude longitude (radians) height (m) -> forward result; backward result from the same input")
print("case molodensky")
geo = [(53.80939444, 2.12955, 73.0), (60.0, 5.0, 0.0), (-33.9, 18.4, 1500.0), (0.0, 179.9999, 10.0), (80.0, -120.0, -20.0)]
for lat, lon, h in geo:
    phi, lam = np.radians(lat), np.radians(lon)
    f = shift(phi, lam, h, True); b = shift(phi, lam, h, False)
    print("%.15f %.15f %.6f -> %.15f %.15f %.6f | %.15f %.15f %.6f" % (phi, lam, h, *f, *b))
