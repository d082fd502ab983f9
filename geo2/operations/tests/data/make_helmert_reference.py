#!/usr/bin/python3
# Makes helmert_reference.txt, molodensky_reference.txt and
# epsg_helmert_reference.txt from PROJ's cct (Debian proj-bin 9.1.1) and
# affine_reference.txt from numpy. Run from this folder:
#   /usr/bin/python3 make_helmert_reference.py [EPSGGeodeticDataset.db]
# The dataset defaults to the copy that ships in data/epsg.
# Each cct call is written as a comment above its rows.
import math, os, sqlite3, subprocess, sys
import numpy as np

def cct(args, rows):
    text = "\n".join(" ".join(repr(float(v)) for v in r) for r in rows) + "\n"
    out = subprocess.run(["cct", "-d", "10"] + args, input=text, capture_output=True, text=True, check=True).stdout
    return [[float(v) for v in line.split()[:3]] for line in out.strip().splitlines()]

def cart(lon, lat, h, a=6378137.0, rf=298.257223563):
    f = 1 / rf; e2 = f * (2 - f)
    la, ph = math.radians(lon), math.radians(lat)
    n = a / math.sqrt(1 - e2 * math.sin(ph) ** 2)
    return [(n + h) * math.cos(ph) * math.cos(la), (n + h) * math.cos(ph) * math.sin(la), (n * (1 - e2) + h) * math.sin(ph)]

geo_points = [(0, 0, 0), (2.1, 53.8, 73), (-70, -33, 500), (140, 36, 20), (-120, 60, 1000), (30, -80, 3000), (179, 1, -50)]
points = [cart(*p) for p in geo_points]

# name form convention tx ty tz (m) rx ry rz (arc-second) s (ppm) px py pz (m)
# t0 epoch dtx dty dtz (m/yr) drx dry drz (arc-second/yr) ds (ppm/yr), then x y z -> X Y Z
cases = [
    ("small_cf", 1, 0, -82.981, -99.719, -110.709, 0.1047, -0.031, 0.0804, -0.3143, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, []),
    ("small_pv", 1, 1, 446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, []),
    ("exact_cf", 0, 0, 10.0, -20.0, 30.0, 12.0, -25.0, 40.0, 5.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ["+exact"]),
    ("badekas_cf", 1, 0, -270.933, 115.599, -360.226, -5.266, -1.238, 2.381, -5.109, 2464351.59, -5783466.61, 974809.81,
     0, 0, 0, 0, 0, 0, 0, 0, 0, []),
    ("rates_pv", 1, 1, 0.0521, 0.0493, -0.0585, 0.000891, 0.00539, -0.008712, 0.00134, 0, 0, 0, 2010.0, 2020.0,
     0.0001, 0.0001, -0.0018, 0.000081, 0.00049, -0.000792, 0.00008, []),
    # The guidance note's example for methods 1053 and 1056 (ITRF2008 to
    # GDA94 at epoch 2013.9, millimetres and milliarc-seconds in the note).
    ("gn72_1053", 1, 1, -0.08468, -0.01942, 0.03201, 0.0004254, -0.0022578, -0.0024015, 0.00971, 0, 0, 0, 1994.0,
     2013.9, 0.00142, 0.00134, 0.00090, -0.0015461, -0.0011820, -0.0011551, 0.000109, []),
    ("gn72_1056", 1, 0, -0.08468, -0.01942, 0.03201, 0.0004254, -0.0022578, -0.0024015, 0.00971, 0, 0, 0, 1994.0,
     2013.9, 0.00142, 0.00134, 0.00090, -0.0015461, -0.0011820, -0.0011551, 0.000109, []),
]
gn_point = [-3789470.702, 4841770.411, -1690893.950]

with open("helmert_reference.txt", "w") as out:
    out.write("# made by make_helmert_reference.py with cct 9.1.1 (+proj=helmert, +proj=molobadekas)\n")
    out.write("# name form convention tx ty tz rx ry rz s px py pz t0 epoch dtx dty dtz drx dry drz ds x y z X Y Z\n")
    for c in cases:
        name, form, conv, tx, ty, tz, rx, ry, rz, s, px, py, pz, t0, ep, dtx, dty, dtz, drx, dry, drz, ds, extra = c
        proj = "molobadekas" if px or py or pz else "helmert"
        args = [f"+proj={proj}", f"+x={tx}", f"+y={ty}", f"+z={tz}", f"+rx={rx}", f"+ry={ry}", f"+rz={rz}", f"+s={s}",
                "+convention=" + ("position_vector" if conv else "coordinate_frame")] + extra
        if px or py or pz:
            args += [f"+px={px}", f"+py={py}", f"+pz={pz}"]
        pts = [gn_point] if name.startswith("gn72") else points
        rows = [p + [0.0] for p in pts]
        if t0:
            args += [f"+t_epoch={t0}", f"+dx={dtx}", f"+dy={dty}", f"+dz={dtz}", f"+drx={drx}", f"+dry={dry}",
                     f"+drz={drz}", f"+ds={ds}"]
            rows = [p + [ep] for p in pts]
        out.write("# cct -d 10 " + " ".join(args) + "\n")
        for p, r in zip(pts, cct(args, rows)):
            vals = [form, conv, tx, ty, tz, rx, ry, rz, s, px, py, pz, t0, ep, dtx, dty, dtz, drx, dry, drz, ds] + p + r
            out.write(name + " " + " ".join(repr(float(v)) for v in vals) + "\n")

# Form 2 (1 + s on the diagonal of the small-angle matrix) has no PROJ
# counterpart: numpy evaluates its matrix directly.
with open("helmert_reference.txt", "a") as out:
    tx, ty, tz, rx, ry, rz, s = 10.0, -20.0, 30.0, 12.0, -25.0, 40.0, 5.0
    out.write("# numpy: X' = t + [[1+s, rz, -ry], [-rz, 1+s, rx], [ry, -rx, 1+s]] X, coordinate frame\n")
    k = math.pi / 648000
    m = np.array([[1 + s * 1e-6, rz * k, -ry * k], [-rz * k, 1 + s * 1e-6, rx * k], [ry * k, -rx * k, 1 + s * 1e-6]])
    for p in points:
        r = np.array([tx, ty, tz]) + m @ np.array(p)
        vals = [2, 0, tx, ty, tz, rx, ry, rz, s] + [0] * 12 + p + list(r)
        out.write("diagonal_cf " + " ".join(repr(float(v)) for v in vals) + "\n")

# Form 0 in the position vector convention is R3(-rz) R2(-ry) R1(-rx): the
# negated angles in the coordinate-frame composition. PROJ's +exact
# position vector matrix is the transpose of its coordinate-frame matrix
# instead, which differs in second order (0.1 m at these 40"), so numpy
# evaluates this form.
def r1(a): return np.array([[1, 0, 0], [0, math.cos(a), math.sin(a)], [0, -math.sin(a), math.cos(a)]])
def r2(a): return np.array([[math.cos(a), 0, -math.sin(a)], [0, 1, 0], [math.sin(a), 0, math.cos(a)]])
def r3(a): return np.array([[math.cos(a), math.sin(a), 0], [-math.sin(a), math.cos(a), 0], [0, 0, 1]])
with open("helmert_reference.txt", "a") as out:
    tx, ty, tz, rx, ry, rz, s = 10.0, -20.0, 30.0, 12.0, -25.0, 40.0, 5.0
    k = math.pi / 648000
    out.write("# numpy: X' = t + (1 + s) R3(-rz) R2(-ry) R1(-rx) X, position vector\n")
    m = (1 + s * 1e-6) * (r3(-rz * k) @ r2(-ry * k) @ r1(-rx * k))
    for p in points:
        r = np.array([tx, ty, tz]) + m @ np.array(p)
        vals = [0, 1, tx, ty, tz, rx, ry, rz, s] + [0] * 12 + p + list(r)
        out.write("exact_pv " + " ".join(repr(float(v)) for v in vals) + "\n")

# Molodensky: WGS 84 source, da df dx dy dz; lon lat h in degrees.
molo = [(251.0, 1.41927e-05, 84.87, 96.49, 116.95), (-251.0, -1.41927e-05, -87.0, -98.0, -121.0)]
geo_in = [(2.12955, 53.80939444444444, 73.0), (5, 52, 100), (-60, -45, 0), (120, 10, 2000), (-170, 75, 50)]
with open("molodensky_reference.txt", "w") as out:
    out.write("# made by make_helmert_reference.py; source ellipsoid WGS 84\n")
    out.write("# abridged da df dx dy dz lon lat h -> lon' lat' h' (degrees, metres)\n")
    for abridged in (0, 1):
        for da, df, dx, dy, dz in molo:
            args = ["+proj=molodensky", "+ellps=WGS84", f"+da={da}", f"+df={df}", f"+dx={dx}", f"+dy={dy}", f"+dz={dz}"]
            if abridged:
                args.append("+abridged")
            out.write("# cct -d 10 " + " ".join(args) + "\n")
            res = cct(args, [list(g) + [0.0] for g in geo_in])
            for g, r in zip(geo_in, res):
                out.write(" ".join(repr(float(v)) for v in [abridged, da, df, dx, dy, dz] + list(g) + r) + "\n")

# Real parameter sets of the EPSG v9.6 dataset, geographic to geographic.
tree = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
dataset = sys.argv[1] if len(sys.argv) > 1 else os.path.join(tree, "data", "epsg", "EPSGGeodeticDataset.db")
db = sqlite3.connect(dataset)
sets = [(1133, "intl", "WGS84", [(2, 53, 10), (-5, 40, 100), (20, 60, 0)]),
        (1146, "intl", "WGS84", [(3, 57, 0), (5, 61, 50)]),
        (1147, "intl", "intl", [(8, 66, 0), (12, 70, 10)]),
        (1612, "intl", "WGS84", [(5, 63, 0), (10, 67, 30)]),
        (1613, "intl", "WGS84", [(2, 58, 0), (4, 60, 20)]),
        (1314, "airy", "WGS84", [(-2, 52, 50), (-4, 56, 300)]),
        (15739, "bessel", "GRS80", [(5, 52, 0), (6.5, 53, 20)])]
with open("epsg_helmert_reference.txt", "w") as out:
    out.write("# made by make_helmert_reference.py: cct pipeline cart, helmert (small-angle), inverse cart\n")
    out.write("# code lon lat h -> lon' lat' h' (degrees, metres)\n")
    for code, se, te, pts in sets:
        method = db.execute("select coord_op_method_code from epsg_coordoperation where coord_op_code=?", (code,)).fetchone()[0]
        vals = {}
        for pc, v, fb, fc in db.execute("select p.parameter_code, p.parameter_value, u.factor_b, u.factor_c from "
                                        "epsg_coordoperationparamvalue p join epsg_unitofmeasure u on u.uom_code=p.uom_code "
                                        "where p.coord_op_code=?", (code,)):
            vals[pc] = v * fb / fc
        h = f"+proj=helmert +x={vals[8605]} +y={vals[8606]} +z={vals[8607]}"
        if method != 9603:
            arc = 648000 / math.pi
            h += (f" +rx={vals[8608] * arc!r} +ry={vals[8609] * arc!r} +rz={vals[8610] * arc!r} +s={vals[8611] * 1e6!r}"
                  + (" +convention=position_vector" if method == 9606 else " +convention=coordinate_frame"))
        args = ["+proj=pipeline", "+step", "+proj=unitconvert", "+xy_in=deg", "+xy_out=rad", "+step", "+proj=cart",
                f"+ellps={se}", "+step"] + h.split() + ["+step", "+inv", "+proj=cart", f"+ellps={te}", "+step",
                "+proj=unitconvert", "+xy_in=rad", "+xy_out=deg"]
        out.write("# cct -d 10 " + " ".join(args) + "\n")
        for g, r in zip(pts, cct(args, [list(g) + [0.0] for g in pts])):
            out.write(" ".join(repr(float(v)) for v in [code] + list(g) + r) + "\n")

# Affine inverses: random well-conditioned matrices, numpy linalg.inv.
rng = np.random.default_rng(7)
with open("affine_reference.txt", "w") as out:
    out.write("# made by make_helmert_reference.py: numpy linalg.inv of random 4x4 affine matrices\n")
    out.write("# 12 values of the matrix by rows (3x4), then 12 of its inverse, then x y z, then M(x y z)\n")
    for _ in range(5):
        m = np.eye(4)
        m[:3, :3] = rng.uniform(-1, 1, (3, 3)) + 3 * np.eye(3)
        m[:3, 3] = rng.uniform(-1000, 1000, 3)
        inv = np.linalg.inv(m)
        p = rng.uniform(-1e6, 1e6, 3)
        r = (m @ np.append(p, 1))[:3]
        out.write(" ".join(repr(float(v)) for v in list(m[:3].ravel()) + list(inv[:3].ravel()) + list(p) + list(r)) + "\n")

# The four Norway offshore Helmert legs (position vector, radians as
# printed in the definitions, given to cct in arc-seconds).
legs = [("ed87_to_wgs84", -82.981, -99.719, -110.709, -5.076e-07, 1.503e-07, 3.898e-07, -3.143e-07),
        ("ed50_to_ed87_north", -1.51, -0.84, -3.5, -1.893e-06, -6.87e-07, -2.764e-06, 6.09e-07),
        ("ed50_to_wgs84_north", -116.641, -56.931, -110.559, 4.3294e-06, 4.4651e-06, -4.4457e-06, -3.52e-06),
        ("ed50_to_wgs84_2001", -90.365, -101.13, -123.384, 1.6144e-06, 3.733e-07, 4.3342e-06, 1.994e-06)]
north = [cart(3, 57, 0, 6378388.0, 297.0), cart(5, 63.5, 100, 6378388.0, 297.0), cart(12, 70, 0, 6378388.0, 297.0)]
with open("norway_reference.txt", "w") as out:
    out.write("# made by make_helmert_reference.py: cct +proj=helmert +convention=position_vector (small-angle)\n")
    out.write("# leg x y z -> X Y Z\n")
    for name, tx, ty, tz, rx, ry, rz, s in legs:
        arc = 648000 / math.pi
        args = ["+proj=helmert", f"+x={tx}", f"+y={ty}", f"+z={tz}", f"+rx={rx * arc!r}", f"+ry={ry * arc!r}",
                f"+rz={rz * arc!r}", f"+s={s * 1e6!r}", "+convention=position_vector"]
        out.write("# cct -d 10 " + " ".join(args) + "\n")
        for p, r in zip(north, cct(args, [p + [0.0] for p in north])):
            out.write(name + " " + " ".join(repr(float(v)) for v in p + r) + "\n")
