#!/usr/bin/python3
# Makes foot_reference.txt: geocentric to geographic reference values where
# a fast method is most easily wrong: near the centre (inside and around the
# evolute of the meridian ellipse), far out (100 km to 40 000 km up), near
# the poles and the equatorial plane at every height. Each row's geographic
# point comes from GeographicLib's exact inverse
#   CartConvert -r -e <a> <f> -p 12     (geographiclib-tools 2.1.2)
# which gives the nearest point's normal.
#   /usr/bin/python3 make_foot_reference.py > foot_reference.txt
import math
import subprocess
import numpy as np

ELLIPSOIDS = [
    ("wgs84", 6378137.0, ["6378137.0", "1/298.257223563"]),
    ("bessel", 6377397.155, ["6377397.155", "1/299.1528128"]),
]

rng = np.random.default_rng(55)


def cartconvert(e, rows):
    text = "".join("%.17g %.17g %.17g\n" % r for r in rows)
    out = subprocess.run(["CartConvert", "-r", "-e"] + e + ["-p", "12"], input=text, capture_output=True, text=True,
                         check=True).stdout
    result = []
    for line in out.splitlines():
        lat, lon, h = (float(v) for v in line.split()[:3])
        result.append((lon, lat, h))
    return result


def at(r, theta):
    lam = rng.uniform(-math.pi, math.pi)
    p = r * math.cos(theta)
    return (p * math.cos(lam), p * math.sin(lam), r * math.sin(theta))


print("# ellipsoid row lon_deg lat_deg h_m X_m Y_m Z_m")
for name, a, e in ELLIPSOIDS:
    cen = []
    # The centre region: 1 cm to 1500 km from the centre, every direction.
    for _ in range(300):
        cen.append(at(math.exp(rng.uniform(math.log(0.01), math.log(1.5e6))), rng.uniform(-math.pi / 2, math.pi / 2)))
    # Inside the evolute (about 43 km across).
    for _ in range(100):
        cen.append(at(rng.uniform(0.0, 45000.0), rng.uniform(-math.pi / 2, math.pi / 2)))
    # Far out, every direction, and near the poles and the equatorial plane.
    for _ in range(150):
        cen.append(at(a + math.exp(rng.uniform(math.log(1e5), math.log(4e7))), rng.uniform(-math.pi / 2, math.pi / 2)))
    for _ in range(100):
        r = a + rng.uniform(-10000.0, 4e7)
        t = math.exp(rng.uniform(math.log(1e-9), math.log(1e-2)))
        theta = rng.choice([-1.0, 1.0]) * (math.pi / 2 - t if rng.uniform() < 0.5 else t)
        cen.append(at(r, theta))
    geo = cartconvert(e, cen)
    for c, g in zip(cen, geo):
        print(name, "B", "%.17g %.17g %.17g" % g, "%.17g %.17g %.17g" % c)
