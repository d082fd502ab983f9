#!/usr/bin/python3
"""Writes the small geoid model file fixtures of the geoid tests from the
published layouts, and the reference values of the cubic convolution window.

Run from this folder: /usr/bin/python3 make_geoid_fixtures.py
The EGM96 reference values come from PROJ (see egm96_vgridshift.txt).
"""
import struct

import numpy as np


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


# Model grid file (lldlld): six f32 arc-seconds, then 21 x 11 nodes from the
# north, each row from the west; node value = 100 * row + column.
header = struct.pack("<6f", -36000, 36000, 3600, 0, 72000, 7200)
nodes = [100.0 * r + c for r in range(21) for c in range(11)]
write("grid_lldlld_21x11.bin", header + struct.pack("<%df" % len(nodes), *nodes))

# The 9.105-style header example: 50, 60, 1, 1, 12, 1 degrees in arc-seconds,
# with 11 x 12 nodes so that the file holds the nodes the header names.
header = struct.pack("<6f", 50 * 3600, 60 * 3600, 3600, 3600, 12 * 3600, 3600)
write("header_50_60.bin", header + b"\0" * (4 * 11 * 12 * 2))

# NGS binary geoid grid: south 40, west 10, spacings 0.5 / 0.25, 3 rows,
# 4 columns, kind 1 (floats), rows from the south; value = 10 * row + column.
ngs = struct.pack("<4d3i", 40.0, 10.0, 0.5, 0.25, 3, 4, 1)
write("ngs_kind1.bin", ngs + struct.pack("<12f", *[10.0 * r + c for r in range(3) for c in range(4)]))
write("ngs_kind0.bin", struct.pack("<4d3i", 40.0, 10.0, 0.5, 0.25, 3, 4, 0) + b"\0" * 48)

# NRCan height grid: south 45, north 46, west -75, east -74 degrees in
# arc-seconds, spacings 1800", factor d = 1000, value size 4; 3 x 3 i32
# nodes from the north; the middle node is the no-data value 9999 * d.
nrcan = struct.pack("<4i2H2hdh", 45 * 3600, 46 * 3600, -75 * 3600, -74 * 3600, 1800, 1800, 0, 0, 1000.0, 4)
nrcan += b"\0" * (80 - len(nrcan))
values = [1000 * k for k in range(9)]
values[4] = 9999 * 1000
write("nrcan_d1000.byn", nrcan + struct.pack("<9i", *values))

# Surfer 6 binary grid (DSBB): 4 columns x 3 rows over x 10..11.5, y 40..41,
# rows from the south; value = 10 * row + column. And one with a single row.
dsbb = b"DSBB" + struct.pack("<2h6d", 4, 3, 10.0, 11.5, 40.0, 41.0, 0.0, 0.0)
write("surfer_4x3.grd", dsbb + struct.pack("<12f", *[10.0 * r + c for r in range(3) for c in range(4)]))
write("surfer_one_row.grd", b"DSBB" + struct.pack("<2h6d", 4, 1, 10.0, 11.5, 40.0, 40.0, 0.0, 0.0) + b"\0" * 16)

# IFE: six values of three i32 (degrees, minutes, 1/10000 seconds):
# min1 -10 30', max1 10, min2 5 0' 36", max2 6 0' 36", del1 30', del2 15'.
ife = struct.pack("<18i", -10, 30, 0, 10, 0, 0, 5, 0, 360000, 6, 0, 360000, 0, 30, 0, 0, 15, 0)
write("ife_header.bin", ife + b"\0" * (4 * 42 * 5))

# NGA: the first Fortran record length only (2.5' grid: 8640 columns, and a
# length that no accepted grid has).
write("nga_34560.bin", struct.pack("<i", 34560) + b"\0" * 60)
write("nga_4000.bin", struct.pack("<i", 4000) + b"\0" * 60)

# Small GTX files: 3 x 4 nodes from -1/-2 with spacing 1, rows from the
# south, little- and big-endian; value = 10 * row + column.
gtx_values = [10.0 * r + c for r in range(3) for c in range(4)]
write("small_le.gtx", struct.pack("<4d2i", -1.0, -2.0, 1.0, 1.0, 3, 4) + struct.pack("<12f", *gtx_values))
write("small_be.gtx", struct.pack(">4d2i", -1.0, -2.0, 1.0, 1.0, 3, 4) + struct.pack(">12f", *gtx_values))
write("VERTCON_E.gtx", struct.pack("<4d2i", -1.0, -2.0, 1.0, 1.0, 3, 4) + struct.pack("<12f", *gtx_values))


# Cubic convolution (Keys, a = -0.5) on a 4 x 4 window, written from the
# kernel's formulas: rows along axis 1 (latitude), columns along axis 2.
def keys(s, a=-0.5):
    s = abs(s)
    if s <= 1:
        return (a + 2) * s**3 - (a + 3) * s**2 + 1
    if s < 2:
        return a * s**3 - 5 * a * s**2 + 8 * a * s - 4 * a
    return 0.0


def convolve(window, t1, t2):
    w1 = [keys(t1 - (k - 1)) for k in range(4)]
    w2 = [keys(t2 - (m - 1)) for m in range(4)]
    return float(np.dot(w1, np.dot(window, w2)))


# The window function of the test grid: 6 x 7 nodes from (0, 0) with steps
# 0.5 (axis 1) and 0.25 (axis 2), value = sin(1.3 i) + cos(0.7 j) + 0.1 i j.
def node(i, j):
    return np.sin(1.3 * i) + np.cos(0.7 * j) + 0.1 * i * j


with open("cubic_window_reference.txt", "w") as f:
    f.write("# made by make_geoid_fixtures.py: c1 c2 value (numpy, Keys kernel a = -0.5)\n")
    for c1, c2 in [(1.1, 0.6), (1.37, 0.81), (1.74, 0.33), (1.26, 1.01)]:
        f1, f2 = c1 / 0.5, c2 / 0.25
        i0, j0 = int(np.floor(f1)) - 1, int(np.floor(f2)) - 1
        window = np.array([[node(i0 + k, j0 + m) for m in range(4)] for k in range(4)])
        f.write("%.6f %.6f %.15f\n" % (c1, c2, convolve(window, f1 - i0 - 1, f2 - j0 - 1)))

# Model grid file in grid coordinates (eednnd): six f32 metres, easting
# 400000..600000 and northing 5700000..5900000 by 100 km, rows along the
# easting from the north; value = 1 + 1e-5 (E - 400000) + 2e-5 (N - 5700000),
# linear, so that bilinear interpolation reproduces it.
header = struct.pack("<6f", 400000, 600000, 100000, 5700000, 5900000, 100000)
plane = [1 + 1e-5 * (e - 400000) + 2e-5 * (n - 5700000)
         for n in (5900000, 5800000, 5700000) for e in (400000, 500000, 600000)]
write("grid_eednnd_utm31.bin", header + struct.pack("<9f", *plane))


# AUSGeoid text records: "GEO", the value in 8 characters, " S", the southern
# latitude as %2d%3d%6.3f, " E", the eastern longitude as %3d%3d%6.3f, then
# the deflections, so that a record is over 40 characters. A 3 x 3 grid of
# latitudes 33 30' to 34 30' S and longitudes 150 to 151 E (spacing 30'),
# value = 20 + row from the north + column / 10; the node at 34 S 150 30' E
# is missing, a short "GEO" line and the header lines are no records.
def aus_record(value, lat_d, lat_m, lon_d, lon_m):
    return "GEO%8.3f S%2d%3d%6.3f E%3d%3d%6.3f %6.2f %6.2f\n" % (value, lat_d, lat_m, 0.0, lon_d, lon_m, 0.0, 1.25, -0.5)


aus = "AUSGeoid test grid\nGEO  short record S33 E150\n"
for row, (lat_d, lat_m) in enumerate([(33, 30), (34, 0), (34, 30)]):
    for col, (lon_d, lon_m) in enumerate([(150, 0), (150, 30), (151, 0)]):
        if (row, col) != (1, 1):
            aus += aus_record(20.0 + row + col / 10.0, lat_d, lat_m, lon_d, lon_m)
with open("ausgeoid_3x3.txt", "w") as f:
    f.write(aus)

# OSTN02/OSGM02 records: record number, easting, northing, east shift, north
# shift, geoid height, flag; 3 x 2 nodes 1000 m apart from (1000, 2000) on.
# Record k (from 1, eastings running fastest from the south) has the shifts
# 90 + k / 10 and -80 - k / 10 and the height 40 + k.
ostn = "Point_ID,ETRS89_Easting,ETRS89_Northing,ETRS89_OSGB36_EShift,ETRS89_OSGB36_NShift,ETRS89_ODN_HeightShift,Flag\n"
k = 0
for n in (2000, 3000):
    for e in (1000, 2000, 3000):
        k += 1
        ostn += "%d,%d,%d,%.3f,%.3f,%.3f,1\n" % (k, e, n, 90 + k / 10, -80 - k / 10, 40 + k)
with open("ostn02_3x2.txt", "w") as f:
    f.write(ostn)
