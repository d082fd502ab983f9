#!/usr/bin/python3
# Two small NTv2 grids over 49.5N..50.5N, 2.5E..3.5E at 900": shifted.gsb
# with a latitude shift of 1" everywhere, nodata.gsb whose every shift is
# 99" in both directions (the no-data value the tests give the grid).
# Made with: /usr/bin/python3 make_nodata_ntv2.py
import os, struct

here = os.path.dirname(os.path.abspath(__file__))

def entry(label, fmt, value):
    label = label.ljust(8).encode()
    if fmt == "i":
        return label + struct.pack("<i", value) + b"\0" * 4
    if fmt == "s":
        return label + value.ljust(8).encode()
    return label + struct.pack("<d", value)

def grid(lat_shift, lon_shift):
    s, n, e, w, step = 178200.0, 181800.0, -12600.0, -9000.0, 900.0
    rows = int((n - s) / step + 0.5) + 1
    cols = int((w - e) / step + 0.5) + 1
    data = b"".join([entry("NUM_OREC", "i", 11), entry("NUM_SREC", "i", 11), entry("NUM_FILE", "i", 1),
                     entry("GS_TYPE", "s", "SECONDS"), entry("VERSION", "s", "NTv2.0"), entry("SYSTEM_F", "s", "ED50"),
                     entry("SYSTEM_T", "s", "WGS84"), entry("MAJOR_F", "d", 6378388.0),
                     entry("MINOR_F", "d", 6356911.946), entry("MAJOR_T", "d", 6378137.0),
                     entry("MINOR_T", "d", 6356752.314)])
    data += b"".join([entry("SUB_NAME", "s", "ONLY"), entry("PARENT", "s", "NONE"), entry("CREATED", "s", ""),
                      entry("UPDATED", "s", ""), entry("S_LAT", "d", s), entry("N_LAT", "d", n),
                      entry("E_LONG", "d", e), entry("W_LONG", "d", w), entry("LAT_INC", "d", step),
                      entry("LONG_INC", "d", step), entry("GS_COUNT", "i", rows * cols)])
    data += struct.pack("<ffff", lat_shift, lon_shift, 0.01, 0.01) * (rows * cols)
    return data + entry("END", "d", 0.0)

open(os.path.join(here, "shifted.gsb"), "wb").write(grid(1.0, 0.0))
open(os.path.join(here, "nodata.gsb"), "wb").write(grid(99.0, 99.0))
