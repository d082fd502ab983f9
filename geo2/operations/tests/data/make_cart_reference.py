#!/usr/bin/python3
# Makes cart_reference.txt: geographic <-> geocentric reference values from
# PROJ's cct (Debian proj-bin 9.1.1) on five ellipsoids.
#   /usr/bin/python3 make_cart_reference.py > cart_reference.txt
# Rows "F": the geographic point (degrees, metres) was the input and X Y Z
# come from `cct -d 17 +proj=cart <ellps>`; rows "B": X Y Z was the input
# and the geographic point comes from GeographicLib's exact inverse
# `CartConvert -r -e <a> <f> -p 12` (geographiclib-tools 2.1.2; PROJ's
# closed-form inverse is off by up to 0.2 mm at 100 km height).
import math
import subprocess
import numpy as np

ELLIPSOIDS = [
    ("wgs84", "+a=6378137.0 +rf=298.257223563", ["6378137.0", "1/298.257223563"]),
    ("intl", "+a=6378388.0 +rf=297.0", ["6378388.0", "1/297.0"]),
    ("bessel", "+a=6377397.155 +rf=299.1528128", ["6377397.155", "1/299.1528128"]),
    ("clrk80ign", "+a=6378249.2 +b=6356515.0", ["6378249.2", repr((6378249.2 - 6356515.0) / 6378249.2)]),
    ("sphere", "+R=6371000.0", ["6371000.0", "0"]),
]

rng = np.random.default_rng(36)


def cct(args, rows):
    text = "".join("%.17g %.17g %.17g\n" % r for r in rows)
    out = subprocess.run(["cct", "-d", "17"] + args, input=text, capture_output=True, text=True, check=True).stdout
    return [tuple(float(v) for v in line.split()[:3]) for line in out.splitlines() if line.strip()]


print("# ellipsoid row lon_deg lat_deg h_m X_m Y_m Z_m")
def cartconvert(e, rows):
    text = "".join("%.17g %.17g %.17g\n" % r for r in rows)
    out = subprocess.run(["CartConvert", "-r", "-e"] + e + ["-p", "12"], input=text, capture_output=True, text=True,
                         check=True).stdout
    result = []
    for line in out.splitlines():
        lat, lon, h = (float(v) for v in line.split()[:3])
        result.append((lon, lat, h))
    return result


for name, params, e in ELLIPSOIDS:
    proj = ["+proj=cart"] + params.split()
    # Geographic inputs: global, near the poles (within 1e-6 rad), heights -10 km to +100 km.
    geo = []
    for _ in range(900):
        geo.append((rng.uniform(-180, 180), math.degrees(math.asin(rng.uniform(-1, 1))), rng.uniform(-10000, 100000)))
    for _ in range(100):
        s = rng.choice([-1.0, 1.0])
        geo.append((rng.uniform(-180, 180), s * (90.0 - math.degrees(rng.uniform(0, 1e-6))), rng.uniform(-10000, 100000)))
    xyz = cct(proj, geo)
    for g, c in zip(geo, xyz):
        print(name, "F", "%.17g %.17g %.17g" % g, "%.17g %.17g %.17g" % c)
    # Geocentric inputs: |Z| below 1 mm, p below 1 mm, p from 1 mm to 10 cm,
    # p from 10 cm to 50 m, and general points.
    a = 6378137.0 if name != "sphere" else 6371000.0
    cen = []
    for _ in range(150):
        lam = rng.uniform(-math.pi, math.pi)
        p = a + rng.uniform(-10000, 100000)
        cen.append((p * math.cos(lam), p * math.sin(lam), rng.uniform(-0.00099, 0.00099)))
    for lo, hi, n in ((1e-6, 0.00099, 100), (0.0011, 0.1, 150), (0.1, 50.0, 150)):
        for _ in range(n):
            lam = rng.uniform(-math.pi, math.pi)
            p = math.exp(rng.uniform(math.log(lo), math.log(hi)))
            z = rng.choice([-1.0, 1.0]) * (a * 0.9966 + rng.uniform(-10000, 100000))
            cen.append((p * math.cos(lam), p * math.sin(lam), z))
    for _ in range(450):
        v = rng.normal(size=3)
        v = v / np.linalg.norm(v) * (a + rng.uniform(-10000, 100000))
        cen.append(tuple(v))
    geo = cartconvert(e, cen)
    for c, g in zip(cen, geo):
        print(name, "B", "%.17g %.17g %.17g" % g, "%.17g %.17g %.17g" % c)
