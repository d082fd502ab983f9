#!/usr/bin/python3
# Makes proj_domain_cases.txt, the points at the edges of the projections'
# domains (origins at the poles, the far side of a transverse Mercator, the
# poles of the azimuthal equal-area, flattenings of 1/20 and 1/25), with PROJ's cct
# (proj-bin 9.1). Run from this folder:
#   /usr/bin/python3 make_domain_references.py
# Each case starts with a "# case: command" line; its rows are
#   case lon lat E N
# (degrees and metres), E and N as `cct -d 9 <command>` prints them for
# "lon lat 0 0". Nearer than 0.001 degrees to a pole PROJ's azimuthal
# equal-area loses its digits (at 1e-7 degrees it gives the pole), so no
# point of that projection is nearer but the pole itself.
import subprocess

CASES = [
    ("sterea_north_pole", "+proj=sterea +ellps=GRS80 +lat_0=90",
     [(0, 80), (0, 0), (45, 60), (120, 89.9999), (-150, 89.99999), (-30, 30), (0, 90)]),
    ("sterea_south_pole", "+proj=sterea +ellps=GRS80 +lat_0=-90",
     [(0, -45), (30, -80), (-100, -10), (160, -89.99999), (0, -90)]),
    ("sterea_near_pole", "+proj=sterea +ellps=GRS80 +lat_0=89.999 +lon_0=10 +k=0.994 +x_0=2000000 +y_0=2000000",
     [(0, 80), (10, 0), (45, 60), (120, 89.9999), (10, 90)]),
    ("sterea_pole_sphere", "+proj=sterea +R=6400000 +lat_0=90", [(0, 80), (45, 10), (-120, 89.9999)]),
    ("sterea_points_near_a_pole", "+proj=sterea +ellps=bessel +lat_0=52.15616055555555 +lon_0=5.38763888888889 "
     "+k=0.9999079 +x_0=155000 +y_0=463000", [(5, 89.99999), (100, 89.9999), (5.38763888888889, 90)]),
    ("tmerc_far_side", "+proj=tmerc +ellps=GRS80",
     [(120, -10), (100, -45), (170, -80), (-135, -1), (120, 10), (-100, 45)]),
    ("tmerc_far_side_north_origin", "+proj=tmerc +ellps=GRS80 +lat_0=30 +lon_0=-60 +x_0=300000 +y_0=100000",
     [(60, -10), (80, -40), (-170, -20), (60, 10)]),
    ("tmerc_far_side_south_origin", "+proj=tmerc +ellps=GRS80 +lat_0=-30 +lon_0=20",
     [(140, -10), (140, 10), (-110, 50), (-90, -70)]),
    ("tmerc_far_side_sphere", "+proj=tmerc +R=6400000", [(91, -0.01), (91, 0.01), (-120, -30)]),
    ("laea_south_pole", "+proj=laea +lat_0=-90 +ellps=GRS80",
     [(0, -90), (0, -89.999), (45, -89.99), (-135, -60), (30, 10)]),
    ("laea_north_pole", "+proj=laea +lat_0=90 +lon_0=10 +ellps=GRS80 +x_0=4321000 +y_0=3210000",
     [(0, 90), (70, 89.999), (-100, 89.99), (10, 45), (-170, -60)]),
    ("laea_oblique", "+proj=laea +lat_0=45 +ellps=GRS80",
     [(0, 90), (0, 89.999), (0, 89.9), (120, 89.999), (0, -89.999), (30, -89.99), (20, 50)]),
    ("utm_flattening_1_20", "+proj=utm +zone=32 +a=6378137 +rf=20",
     [(12, 55), (9, 0), (6, 70), (11, -40), (5.5, 30), (13.9, 82)]),
    ("utm_flattening_1_25", "+proj=utm +zone=32 +south +a=6378137 +rf=25",
     [(12, -55), (9, -1), (6, -70), (11.5, -20), (4, 30)]),
]


def cct(command, points):
    lines = "".join("%.10g %.10g 0 0\n" % p for p in points)
    out = subprocess.run(["cct", "-d", "9"] + command.split(), input=lines, capture_output=True, text=True,
                         check=True).stdout
    return [l.split()[:2] for l in out.strip().split("\n")]


# The double stereographic at 40 digits (mpmath), for origins within 0.01
# degrees of a pole but not at it: there PROJ's Gauss sphere takes the
# conformal latitude of the origin through asin of a value within 1e-10 of
# 1 and loses up to 0.5 m at the equator (its values are kept as comments).
def sterea_exact(a, rf, lat0, lon0, k0, fe, fn, points):
    import mpmath as mp
    mp.mp.dps = 40
    a, f = mp.mpf(a), 1 / mp.mpf(rf)
    e2 = 2 * f - f * f
    e = mp.sqrt(e2)
    p0, l0 = mp.radians(lat0), mp.radians(lon0)
    s0 = mp.sin(p0)
    n = mp.sqrt(1 + e2 / (1 - e2) * mp.cos(p0) ** 4)
    q = lambda p: mp.atanh(mp.sin(p)) - e * mp.atanh(e * mp.sin(p))
    chi0 = mp.asin(s0 / n)
    w0 = mp.atanh(mp.sin(chi0)) - n * q(p0)
    r2 = 2 * k0 * a * mp.sqrt(1 - e2) / (1 - e2 * s0 * s0)
    rows = []
    for lon, lat in points:
        chi = 2 * mp.atan(mp.exp(n * q(mp.radians(lat)) + w0)) - mp.pi / 2 if abs(lat) < 90 else mp.radians(lat)
        lam = n * (mp.radians(lon) - l0)
        b = 1 + mp.sin(chi) * mp.sin(chi0) + mp.cos(chi) * mp.cos(chi0) * mp.cos(lam)
        k = r2 / b
        rows.append(("%.9f" % (fe + k * mp.cos(chi) * mp.sin(lam)),
                     "%.9f" % (fn + k * (mp.sin(chi) * mp.cos(chi0) - mp.cos(chi) * mp.sin(chi0) * mp.cos(lam)))))
    return rows


# The transverse Mercator on ellipsoids of large flattening by GeographicLib's
# exact form (Lee's elliptic functions), `TransverseMercatorProj -e a f -k k0`
# on "lat lon-lon0": PROJ's series (of the sixth order in n for the
# conformal latitude too) is 2 mm off it at a flattening of 1/17 and 2 cm at
# 1/10 (its values are kept as comments); a sixth-order series in n, 1.1 mm
# at 1/17 within a UTM zone, a third of that at 1/20.
def tmerc_exact(a, f, lon0, k0, fe, fn, points):
    lines = "".join("%.10g %.10g\n" % (lat, lon - lon0) for lon, lat in points)
    out = subprocess.run(["TransverseMercatorProj", "-e", repr(a), repr(f), "-k", repr(k0), "-p", "9"], input=lines,
                         capture_output=True, text=True, check=True).stdout
    return [("%.9f" % (fe + float(l.split()[0])), "%.9f" % (fn + float(l.split()[1]))) for l in out.strip().split("\n")]


EXACT = {"sterea_near_pole": lambda pts: sterea_exact(6378137, 298.257222101, 89.999, 10, 0.994, 2e6, 2e6, pts),
         "utm_flattening_1_20": lambda pts: tmerc_exact(6378137.0, 1 / 20.0, 9, 0.9996, 500000, 0, pts),
         "utm_flattening_1_25": lambda pts: tmerc_exact(6378137.0, 1 / 25.0, 9, 0.9996, 500000, 1e7, pts)}

with open("proj_domain_cases.txt", "w") as f:
    f.write("# Made by make_domain_references.py with cct -d 9 (%s)\n" %
            subprocess.run(["projinfo"], capture_output=True, text=True).stderr.split("\n")[0].strip())
    for name, command, points in CASES:
        f.write("# %s: %s\n" % (name, command))
        proj = cct(command, points)
        if name in EXACT:
            f.write("# %s: the rows by the exact form above; cct gives %s\n" %
                    (name, ", ".join("%s %s" % tuple(r) for r in proj)))
            proj = EXACT[name](points)
        for p, r in zip(points, proj):
            f.write("%s %.10g %.10g %s %s\n" % (name, p[0], p[1], r[0], r[1]))
