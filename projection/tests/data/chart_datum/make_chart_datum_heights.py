#!/usr/bin/python3
"""Reference heights of the chart-datum table (chart_datum_heights.txt).

Every datum change is PROJ's: cct with the Helmert pipelines below, one call
per change, at the position and height the chart-datum steps reach. The
steps themselves, with constant geoid models (N = 40 m on the reference
datum, N = 30 m on the second datum):
  d_in = change in -> R (in != R), the position moved onto R
  d_g  = change R -> G at that position (G != R)
  S = N; when |d_g| > 1.0: d_g again at the height S + h - d_in - d_g
         (mode 2: at the height on R); S -= d_g
  mode 1: h = h - d_in + S
  out != R: r = change R -> out at (position, h); S += r, h += r
  mode 2: h = h - S
Run from this folder:  /usr/bin/python3 make_chart_datum_heights.py
"""
import subprocess

UNITS_IN = "+step +proj=unitconvert +xy_in=deg +xy_out=rad"
UNITS_OUT = "+step +proj=unitconvert +xy_in=rad +xy_out=deg"

# Set-up "ed50": ED50 (International 1924) in slot 0, WGS 84 in slot 1,
# position vector towgs84 -89.5,-93.8,-123.1,0,0,-0.156,1.2.
ED50_TO_WGS84 = ("+proj=pipeline " + UNITS_IN + " +step +proj=cart +ellps=intl "
                 "+step +proj=helmert +x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 "
                 "+convention=position_vector +step +inv +proj=cart +ellps=WGS84 " + UNITS_OUT)


# Set-up "near1": two datums on the WGS 84 ellipsoid, slot 1 shifted by
# (dx, 3000, 0) m: at 0 N 0 E a height change of about dx + 0.7055 m, which
# depends on the height (the 3000 m across the normal), so that a second
# computation of d_g shows.
def near_one(dx):
    return ("+proj=pipeline " + UNITS_IN + " +step +proj=cart +ellps=WGS84 "
            "+step +proj=helmert +x=%s +y=3000 +z=0 +convention=position_vector "
            "+step +inv +proj=cart +ellps=WGS84 " % dx + UNITS_OUT)


def cct(pipeline, lat, lon, h, inverse=False):
    args = ["cct", "-d", "12"] + (["-I"] if inverse else []) + pipeline.split()
    out = subprocess.run(args, input="%.15f %.15f %.15f 0\n" % (lon, lat, h), capture_output=True, text=True,
                         check=True).stdout.split()
    return float(out[1]), float(out[0]), float(out[2])


def change(pipeline, a, b, p):
    """p moved from datum a to datum b (0 or 1) and the height change."""
    if a == b:
        return p, 0.0
    q = cct(pipeline, p[0], p[1], p[2], inverse=(a == 1))
    return q, q[2] - p[2]


def chart(pipeline, geoid_datum, n, inp, out, mode, p):
    R = 0
    p, d_in = change(pipeline, inp, R, p)
    _, d_g = change(pipeline, R, geoid_datum, p)
    s = n
    if abs(d_g) > 1.0:
        v = p if mode == 2 else (p[0], p[1], s + p[2] - d_in - d_g)
        _, d_g = change(pipeline, R, geoid_datum, v)
    s -= d_g
    if mode == 1:
        p = (p[0], p[1], p[2] - d_in + s)
    if out != R:
        p, r = change(pipeline, R, out, p)
        s += r
    if mode == 2:
        p = (p[0], p[1], p[2] - s)
    return s, p


rows = []
for geoid_datum, n in ((0, 40.0), (1, 30.0)):
    for inp in (0, 1):
        for out in (0, 1):
            for mode in (0, 1, 2):
                s, p = chart(ED50_TO_WGS84, geoid_datum, n, inp, out, mode, (52.0, 4.0, 5.0))
                rows.append(("ed50", 0.0, geoid_datum, inp, out, mode, 52.0, 4.0, 5.0, s, p))
# |d_g| just below and just above 1 m, geoid on the second datum.
for dx in (0.2935, 0.2955):
    for mode in (0, 1, 2):
        s, p = chart(near_one(dx), 1, 30.0, 0, 0, mode, (0.0, 0.0, 5.0))
        rows.append(("near1", dx, 1, 0, 0, mode, 0.0, 0.0, 5.0, s, p))

with open("chart_datum_heights.txt", "w") as f:
    f.write("# made by make_chart_datum_heights.py (PROJ cct, %s)\n" %
            subprocess.run(["cct", "--version"], capture_output=True, text=True).stdout.strip().replace("\n", " "))
    f.write("# ed50: cct -d 12 [-I] %s\n" % ED50_TO_WGS84)
    f.write("# near1: cct -d 12 [-I] %s\n" % near_one("<dx>"))
    f.write("# set-up dx geoid_datum input output mode lat lon h -> separation lat lon h\n")
    for r in rows:
        s, p = r[9], r[10]
        f.write("%s %.4f %d %d %d %d %.1f %.1f %.1f %.10f %.12f %.12f %.10f\n" % (r[:9] + (s,) + p))
