#!/usr/bin/python3
# Makes the reference files of the conic, cylindrical and azimuthal
# projection tests with PROJ's cct and cs2cs (proj-bin 9.1) and
# GeographicLib's ConicProj and GeodSolve (geographiclib-tools). Run from
# this folder:
#   /usr/bin/python3 make_family_references.py
# Every file starts with the command lines that made it. Angles in degrees,
# lengths in metres unless a file says otherwise.
import math
import random
import subprocess


def run(cmd, lines):
    out = subprocess.run(cmd, input="\n".join(lines) + "\n", capture_output=True, text=True, check=True).stdout
    return out.strip().split("\n")


def write(name, header, rows):
    with open(name, "w") as f:
        for h in header:
            f.write("# " + h + "\n")
        for r in rows:
            f.write(r + "\n")


def dms(d, m=0.0, s=0.0):
    sign = -1.0 if d < 0 else 1.0
    return sign * (abs(d) + m / 60.0 + s / 3600.0)


def cct_forward(name, proj, points, note, digits=6):
    cmd = ["cct", "-d", str(digits)] + proj.split()
    out = run(cmd, ["%.9f %.9f 0 0" % p for p in points])
    rows = ["%.9f %.9f %s %s" % (p[0], p[1], o.split()[0], o.split()[1]) for p, o in zip(points, out)]
    write(name, [" ".join(cmd) + " (input lon lat 0 0; " + note + ")", "lon lat  E N"], rows)


def box(seed, count, lon0, dlon, lat_lo, lat_hi):
    rnd = random.Random(seed)
    return [(lon0 + rnd.uniform(-dlon, dlon), rnd.uniform(lat_lo, lat_hi)) for _ in range(count)]


# Lambert conic conformal: bulk points per CRS.
CLRK66 = "+ellps=clrk66"
lcc = {
    "proj_lcc_24200.txt": ("+proj=lcc +lat_1=18 +lat_0=18 +lon_0=-77 +k_0=1 +x_0=250000 +y_0=150000 " + CLRK66,
                           (-77.0, 4.0, 14.0, 22.0)),
    "proj_lcc_32040.txt": ("+proj=lcc +lat_0=%.15f +lon_0=-99 +lat_1=%.15f +lat_2=%.15f +x_0=609601.2192024384 +y_0=0 %s"
                           % (dms(27, 50), dms(28, 23), dms(30, 17), CLRK66), (-99.0, 6.0, 26.0, 32.0)),
    "proj_lcc_6201.txt": ("+proj=lcc +lat_0=%.15f +lon_0=%.15f +lat_1=%.15f +lat_2=%.15f +x_0=609601.2192024384 +y_0=0 "
                          "+k_0=1.0000382 %s" % (dms(43, 19), dms(-84, 20), dms(44, 11), dms(45, 42), CLRK66),
                          (-84.33, 4.0, 41.0, 46.5)),
    "proj_lcc_south.txt": ("+proj=lcc +lat_0=-32 +lon_0=147 +lat_1=-28 +lat_2=-36 +x_0=9300000 +y_0=4500000 +ellps=GRS80",
                           (147.0, 8.0, -44.0, -20.0)),
}
# Belgium 1972: PROJ's lcc with the longitude of origin moved east by the
# 29.2985" reduction of the polar angle divided by the cone constant n.
intl_a, intl_f = 6378388.0, 1.0 / 297.0
e = math.sqrt(intl_f * (2 - intl_f))


def t_of(phi):
    s = math.sin(phi)
    return math.tan(math.pi / 4 - phi / 2) / ((1 - e * s) / (1 + e * s)) ** (e / 2)


def m_of(phi):
    return math.cos(phi) / math.sqrt(1 - e * e * math.sin(phi) ** 2)


p1, p2 = math.radians(dms(49, 50)), math.radians(dms(51, 10))
n_belgium = (math.log(m_of(p1)) - math.log(m_of(p2))) / (math.log(t_of(p1)) - math.log(t_of(p2)))
lon0_belgium = dms(4, 21, 24.983) + 29.2985 / 3600.0 / n_belgium
lcc["proj_lcc_belgium.txt"] = (
    "+proj=lcc +lat_0=90 +lon_0=%.12f +lat_1=%.15f +lat_2=%.15f +x_0=150000.013 +y_0=5400088.438 +ellps=intl"
    % (lon0_belgium, dms(49, 50), dms(51, 10)), (4.5, 2.5, 49.3, 51.7))
for i, (name, (proj, (lon0, dlon, lo, hi))) in enumerate(sorted(lcc.items())):
    cct_forward(name, proj, box(100 + i, 10000, lon0, dlon, lo, hi), "random points around the grid",
                4)

# The guidance-note points through PROJ, for the worked examples.
note_points = [
    ("proj_lcc_24200.txt", dms(-76, 56, 37.26), dms(17, 55, 55.80)),
    ("proj_lcc_32040.txt", -96.0, 28.5),
    ("proj_lcc_belgium.txt", dms(5, 48, 26.533), dms(50, 40, 46.461)),
    ("proj_lcc_6201.txt", dms(-83, 10), dms(43, 45)),
]
rows, header = [], []
for name, lon, lat in note_points:
    proj = lcc[name][0]
    out = run(["cct", "-d", "6"] + proj.split(), ["%.12f %.12f 0 0" % (lon, lat)])[0].split()
    rows.append("%.12f %.12f %s %s" % (lon, lat, out[0], out[1]))
    header.append("cct -d 6 " + proj)
write("proj_lcc_note_points.txt", header + ["one line per command above: lon lat  E N (metres)"], rows)

# Convergence and point scale of the Lambert cones (GeographicLib, exact
# for the two-parallel cone: gamma and k do not depend on the origin).
for name, (lat1, lat2, lon0, ell, (dlon, lo, hi)) in {
    "conicproj_32040.txt": (dms(28, 23), dms(30, 17), -99.0, ("6378206.4", "0.0033900753039287634"),
                            (8.0, 25.0, 33.0)),
    "conicproj_south.txt": (-28.0, -36.0, 147.0, ("6378137", "0.003352810681182319"), (8.0, -44.0, -20.0)),
}.items():
    rnd = random.Random(len(name))
    pts = ["%.9f %.9f" % (rnd.uniform(lo, hi), lon0 + rnd.uniform(-dlon, dlon)) for _ in range(200)]
    cmd = ["ConicProj", "-c", "%.15f" % lat1, "%.15f" % lat2, "-l", "%.15f" % lon0, "-e", ell[0], ell[1], "-p", "9"]
    out = run(cmd, pts)
    write(name, [" ".join(cmd), "lat lon  x y (origin at the central meridian on the equator)  gamma (degrees)  k"],
          [p + " " + o for p, o in zip(pts, out)])

# Albers equal area.
cct_forward("proj_aea_3005.txt", "+proj=aea +lat_0=45 +lon_0=-126 +lat_1=50 +lat_2=58.5 +x_0=1000000 +y_0=0 +ellps=GRS80",
            box(201, 1000, -126.0, 12.0, 46.0, 62.0), "BC Albers")
cct_forward("proj_aea_5070.txt", "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +ellps=GRS80",
            box(202, 1000, -96.0, 30.0, 20.0, 52.0), "CONUS Albers")
cct_forward("proj_aea_3577.txt", "+proj=aea +lat_0=0 +lon_0=132 +lat_1=-18 +lat_2=-36 +x_0=0 +y_0=0 +ellps=GRS80",
            box(203, 1000, 132.0, 25.0, -45.0, -8.0), "Australian Albers, n < 0")

# American polyconic, up to 30 degrees from the central meridian.
cct_forward("proj_poly_29101.txt", "+proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000 +ellps=aust_SA",
            box(301, 1000, -54.0, 30.0, -40.0, 10.0), "SAD69 / Brazil Polyconic")
cct_forward("proj_poly_far.txt", "+proj=poly +lat_0=30 +lon_0=0 +ellps=WGS84",
            box(302, 200, 0.0, 170.0, -80.0, 80.0), "longitudes up to 170 degrees from the meridian")

# Mercator and pseudo-Mercator.
cct_forward("proj_merc_3395.txt", "+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 +ellps=WGS84",
            box(401, 1000, 0.0, 180.0, -85.0, 85.0), "World Mercator")
cct_forward("proj_webmerc_3857.txt", "+proj=webmerc +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84",
            box(402, 1000, 0.0, 180.0, -85.0, 85.0), "Pseudo-Mercator")
merc_note = [
    ("+proj=merc +lon_0=110 +k=0.997 +x_0=3900000 +y_0=900000 +ellps=bessel", 120.0, -3.0),
    ("+proj=merc +lat_ts=42 +lon_0=51 +x_0=0 +y_0=0 +ellps=krass", 53.0, 53.0),
    ("+proj=merc +lat_ts=42 +lon_0=51 +x_0=0 +y_0=0 +ellps=krass", 51.0, 42.0),
    ("+proj=webmerc +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84", -dms(100, 20), dms(24, 22, 54.433)),
]
rows, header = [], []
for proj, lon, lat in merc_note:
    out = run(["cct", "-d", "6"] + proj.split(), ["%.12f %.12f 0 0" % (lon, lat)])[0].split()
    rows.append("%.12f %.12f %s %s" % (lon, lat, out[0], out[1]))
    header.append("cct -d 6 " + proj)
write("proj_merc_note_points.txt",
      header + ["one line per command above: lon lat  E N; the third line is the latitude of false origin of variant C"],
      rows)

# Lambert azimuthal equal area: ETRS89 / LAEA Europe and the polar aspects.
cct_forward("proj_laea_3035.txt", "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80",
            box(501, 1000, 10.0, 40.0, 25.0, 75.0), "LAEA Europe")
cct_forward("proj_laea_north.txt", "+proj=laea +lat_0=90 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84",
            box(502, 500, 0.0, 180.0, 0.0, 89.9), "north polar aspect")
cct_forward("proj_laea_south.txt", "+proj=laea +lat_0=-90 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84",
            box(503, 500, 0.0, 180.0, -89.9, 0.0), "south polar aspect")

# Cassini-Soldner: Trinidad 1903 / Trinidad Grid in metres (the CRS counts
# Clarke's links of 0.201166195164 m), and a grid of wider extent.
cct_forward("proj_cass_2314.txt", "+proj=cass +lat_0=%.15f +lon_0=%.15f +x_0=%.9f +y_0=%.9f +a=6378293.645208759 "
            "+rf=294.2606763692654" % (dms(10, 26, 30), dms(-61, 20), 430000.0 * 0.201166195164,
                                       325000.0 * 0.201166195164), box(601, 500, -61.33, 1.5, 9.5, 11.5), "Trinidad")
cct_forward("proj_cass_wide.txt", "+proj=cass +lat_0=50 +lon_0=10 +x_0=0 +y_0=0 +ellps=bessel",
            box(602, 500, 10.0, 5.0, 35.0, 65.0), "up to 5 degrees from the meridian")
pts = ["%.12f %.12f 0 0" % (-62.0, 10.0)]
out = run(["cct", "-d", "6", "+proj=cass", "+lat_0=%.15f" % dms(10, 26, 30), "+lon_0=%.15f" % dms(-61, 20),
           "+x_0=430000", "+y_0=325000", "+a=31706587.88", "+rf=294.2606763692654"], pts)[0].split()
write("proj_cass_note_point.txt",
      ["cct -d 6 +proj=cass +lat_0=%.15f +lon_0=%.15f +x_0=430000 +y_0=325000 +a=31706587.88 +rf=294.2606763692654"
       % (dms(10, 26, 30), dms(-61, 20)), "(the guidance note's Trinidad example in Clarke's links: a in links)",
       "lon lat  E N (links)"], ["-62 10 %s %s" % (out[0], out[1])])

# ESRI:54028 World_Cassini (projinfo's PROJ string) 5-89 degrees from the
# meridian and a few points beyond it: cct's forward, then cct's inverse of
# that forward, one point a run (a refused point ends its run's output).
world_cass = "+proj=cass +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +datum=WGS84 +units=m"
world_points = [(sign * dlon, lat) for dlon in (5, 13, 20, 30, 40, 50, 60, 70, 80, 85, 89)
                for sign, lat in ((1, 0), (-1, 5), (1, -20), (-1, 40), (1, 60), (-1, -75), (1, 80), (-1, 89))]
world_points += [(100, 10), (-120, 0.5), (150, 60)]
world_rows = []
for lon, lat in world_points:
    e, n = run(["cct", "-d", "4"] + world_cass.split(), ["%.9f %.9f 0 0" % (lon, lat)])[0].split()[:2]
    back = run(["cct", "-I", "-d", "9"] + world_cass.split(), ["%s %s 0 0" % (e, n)])[0]
    back = "refused" if back.startswith("#") else " ".join(back.split()[:2])
    world_rows.append("%g %g %s %s %s" % (lon, lat, e, n, back))
write("proj_cass_world.txt",
      ["cct -d 4 " + world_cass + " (input lon lat 0 0), then cct -I -d 9 " + world_cass + " on E N 0 0",
       "lon lat  E N  cct's inverse of E N (lon lat, or refused)"], world_rows)

# Equidistant cylindrical: the meridian arc by GeodSolve along the meridian
# (WGS 84), and PROJ's spherical eqc with +R and +lat_ts.
lats = [-89.0, -75.0, -55.0, -30.0, -10.0, -1.0, 0.0, 1.0, 10.0, 30.0, 45.0, 55.0, 75.0, 89.0]
cmd = ["GeodSolve", "-i", "-p", "9"]
out = run(cmd, ["0 10 %.1f 10" % lat for lat in lats])
write("geodsolve_meridian_arc.txt", [" ".join(cmd) + " (input: 0 10 lat 10, from the equator along the meridian 10E)",
                                     "lat  azi1 azi2 s12 (s12 signed here by the latitude)"],
      ["%.1f %s" % (lat, " ".join(o.split()[:2] + [("-" if lat < 0 else "") + o.split()[2]]))
       for lat, o in zip(lats, out)])
cct_forward("proj_eqc_sphere.txt", "+proj=eqc +R=6371007 +lat_ts=30 +lat_0=0 +lon_0=15 +x_0=500000 +y_0=100000",
            box(701, 300, 15.0, 170.0, -85.0, 85.0), "spherical form with a standard parallel")

# PROJ's factors of the Mercator (proj -S: <h k s omega a b>), variant A.
merc_cmd = ["proj", "-S", "-f", "%.12f", "+proj=merc", "+lon_0=110", "+k=0.997", "+x_0=3900000", "+y_0=900000",
            "+ellps=bessel"]
pts = [(110.0 + 7.0 * i, -80.0 + 12.0 * i) for i in range(14)]
out = run(merc_cmd, ["%.6f %.6f" % p for p in pts])
write("proj_merc_factors.txt", [" ".join(merc_cmd) + " (input lon lat)", "lon lat  h k (point scale along the meridian, the parallel)"],
      ["%.6f %.6f %s" % (p[0], p[1], " ".join(o.split("<")[1].split()[:2])) for p, o in zip(pts, out)])

# Pseudo-Mercator scales from the ellipsoid's radii M and N (WGS 84, R = a),
# evaluated here independently: kx = R / (N cos lat), ky = R / (M cos lat),
# k(az) = (R / cos lat)(cos^2 az / M + sin^2 az / N), omega = 2 asin(|N - M| / (N + M)).
a, f = 6378137.0, 1 / 298.257223563
e2 = f * (2 - f)
rows = []
for lat in (-84.0, -60.0, -33.3, -1.0, 0.0, 12.5, 45.0, 71.0, 85.0):
    for az in (0.0, 30.0, 90.0, 135.0):
        p, z = math.radians(lat), math.radians(az)
        w = 1 - e2 * math.sin(p) ** 2
        m_rad, n_rad = a * (1 - e2) / w ** 1.5, a / math.sqrt(w)
        c = math.cos(p)
        rows.append("%.1f %.1f %.15f %.15f %.15f %.15e" % (
            lat, az, a / (n_rad * c), a / (m_rad * c),
            (a / c) * (math.cos(z) ** 2 / m_rad + math.sin(z) ** 2 / n_rad), 2 * math.asin(abs(n_rad - m_rad) / (n_rad + m_rad))))
write("pseudo_mercator_scales.txt", ["python3 (this script): WGS 84, R = a", "lat azimuth  kx ky k(azimuth) omega (radians)"], rows)

# The 1SP constants of the Jamaica example, evaluated here from the note's
# formulas (the note's own printed constants are not copied in).
a, f = 6378206.4, 1 / 294.978698213898
e = math.sqrt(f * (2 - f))
phi0 = math.radians(18.0)
s = math.sin(phi0)
t0 = math.tan(math.pi / 4 - phi0 / 2) / ((1 - e * s) / (1 + e * s)) ** (e / 2)
m0 = math.cos(phi0) / math.sqrt(1 - e * e * s * s)
n = s
af = a * m0 / (n * t0 ** n)
write("lcc_1sp_constants.txt", ["python3 (this script): Clarke 1866, lat0 18N", "n r0 aF"],
      ["%.15f %.9f %.9f" % (n, af * t0 ** n, af)])
