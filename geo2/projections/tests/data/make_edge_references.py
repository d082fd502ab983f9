#!/usr/bin/python3
# Makes the reference values of the projections at the edges of their range
# on every body. Run from this folder:
#   /usr/bin/python3 make_edge_references.py
# It writes
# - proj_edge_crs.txt: one CRS of each kind, rows "kind lon lat E N answers"
#   (degrees, metres); kind 1 ESRI:53028 Sphere_Cassini beyond 90 degrees of
#   longitude (PROJ 9.1's `cct -d 6 +proj=cass +R=6371000`, the definition
#   `projinfo ESRI:53028` gives), 2 IGNF:RGTAAFUTM37S 89 to 96 degrees from
#   its central meridian 39 E (GeographicLib's exact `TransverseMercatorProj
#   -l 39 -k 0.9996 -e 6378137 1/298.257222101`, plus the false origin
#   500000, 10000000), 3 IAU_2015:59911 Jupiter and 4 IAU_2015:49911 Mars
#   ographic equirectangular (EPSG method 1028 with the standard parallel 0:
#   E = a dlon, N the meridian arc by `GeodSolve -E -i -e a f` from the
#   equator). answers: 1 the row must be mapped within 1 mm, 0 it must be
#   refused (the transverse Mercator beyond eta 1.75 on the conformal
#   sphere, where no sixth-order series holds to 1 cm), 2 either;
# - geodsolve_body_meridians.txt: rows "a b lat s12", the meridian arc from
#   the equator of Jupiter, Saturn, Uranus, Mars and Iapetus (IAU 2015 axes)
#   and of a = 6378137 m with f = 1/10, by `GeodSolve -E -i -p 9`;
# - proj_cass_flattened.txt: rows "lon lat E N", Cassini-Soldner on
#   a = 6378137 m, 1/f = 10: PROJ's `cct -d 9 +proj=cass +a=6378137 +rf=10`
#   with its meridian arc (PROJ's value at the same latitude on the central
#   meridian) replaced by GeodSolve's exact one, since PROJ's series in e^2
#   is metres off at that flattening while its Cassini terms are the
#   guidance note's.
import math
import subprocess

GRS80_F = 1 / 298.257222101
BODIES = [("Jupiter", 71492000.0, 66854000.0), ("Saturn", 60268000.0, 54364000.0),
          ("Uranus", 25559000.0, 24973000.0), ("Mars", 3396190.0, 3376200.0), ("Iapetus", 745700.0, 712100.0),
          ("f = 1/10", 6378137.0, 6378137.0 * 0.9)]
MERIDIAN_LATS = [1, 10, 30, 45, 60, 75, 89, 90, -20, -67.5]


def run(cmd, lines):
    return subprocess.run(cmd, input="".join(l + "\n" for l in lines), capture_output=True, text=True,
                          check=True).stdout.strip().split("\n")


def meridian_arc(a, b, lats):
    f = (a - b) / a
    out = run(["GeodSolve", "-E", "-i", "-p", "9", "-e", repr(a), repr(f)], ["0 0 %r 0" % lat for lat in lats])
    return [math.copysign(float(l.split()[2]), lat) for l, lat in zip(out, lats)]


def cct(command, points, digits=9):
    out = run(["cct", "-d", str(digits)] + command.split(), ["%r %r 0 0" % p for p in points])
    return [tuple(float(v) for v in l.split()[:2]) for l in out]


def conformal_eta(lon, lat, lon0):
    e = math.sqrt(GRS80_F * (2 - GRS80_F))
    phi, dl = math.radians(lat), math.radians(lon - lon0)
    if abs(dl) > math.pi / 2:
        dl = math.copysign(math.pi, dl) - dl
    q = math.asinh(math.tan(phi)) - e * math.atanh(e * math.sin(phi))
    return abs(math.atanh(math.cos(math.atan(math.sinh(q))) * math.sin(dl)))


def main():
    rows = []
    cass = [(-171.81, 38.72), (120, -30), (179, 80), (-95, 0.5), (100, -89), (135, 45), (-150, -60)]
    for (lon, lat), (e, n) in zip(cass, cct("+proj=cass +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +R=6371000", cass, 6)):
        rows.append((1, lon, lat, e, n, 1))
    utm = [(128, lat) for lat in (-11, -15, -20, -25, -30, -40, -50, -66, -80)] + \
          [(131, -46), (131, -66), (135, -30), (135, -49), (135, -66.6), (133, -20)]
    out = run(["TransverseMercatorProj", "-l", "39", "-k", "0.9996", "-e", "6378137", "1/298.257222101", "-p", "6"],
              ["%r %r" % (lat, lon) for lon, lat in utm])
    for (lon, lat), line in zip(utm, out):
        x, y = (float(v) for v in line.split()[:2])
        eta = conformal_eta(lon, lat, 39.0)
        answers = 1 if eta < 1.6 else (0 if eta > 1.75 else 2)
        rows.append((2, lon, lat, x + 500000.0, y + 10000000.0, answers))
    for kind, (name, a, b) in ((3, BODIES[0]), (4, BODIES[3])):
        pts = [(10, 1), (-170, 30), (45, 45), (179.5, 60), (-90, 75), (0, 89), (120, -20), (-60, -67.5)]
        arcs = meridian_arc(a, b, [lat for _, lat in pts])
        for (lon, lat), m in zip(pts, arcs):
            rows.append((kind, lon, lat, a * math.radians(lon), m, 1))
    with open("proj_edge_crs.txt", "w") as out_file:
        out_file.write("# kind lon lat E N answers: 1 ESRI:53028, 2 IGNF:RGTAAFUTM37S, 3 IAU_2015:59911, "
                       "4 IAU_2015:49911 (make_edge_references.py)\n")
        for r in rows:
            out_file.write("%d %.6f %.6f %.6f %.6f %d\n" % r)

    with open("geodsolve_body_meridians.txt", "w") as out_file:
        out_file.write("# a b lat s12: GeodSolve -E -i -p 9 -e a (a-b)/a, from (0, 0) to (lat, 0)\n")
        for name, a, b in BODIES:
            out_file.write("# %s\n" % name)
            for lat, m in zip(MERIDIAN_LATS, meridian_arc(a, b, MERIDIAN_LATS)):
                out_file.write("%.1f %.1f %.1f %.9f\n" % (a, b, lat, m))

    pts = [(1, 10), (2, 45), (-3, 60), (0.5, -70), (2, 80), (-4, 20), (3, -35)]
    command = "+proj=cass +a=6378137 +rf=10"
    values = cct(command, pts)
    on_meridian = cct(command, [(0, lat) for _, lat in pts])
    exact = meridian_arc(6378137.0, 6378137.0 * 0.9, [lat for _, lat in pts])
    with open("proj_cass_flattened.txt", "w") as out_file:
        out_file.write("# lon lat E N: cct -d 9 %s, N - N(0, lat) + GeodSolve's meridian arc "
                       "(make_edge_references.py)\n" % command)
        for (lon, lat), (e, n), (_, n0), m in zip(pts, values, on_meridian, exact):
            out_file.write("%.6f %.6f %.9f %.9f\n" % (lon, lat, e, n - n0 + m))


main()
