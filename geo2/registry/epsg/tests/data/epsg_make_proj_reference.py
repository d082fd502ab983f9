#!/usr/bin/env python3
"""Reference values of EPSG units, ellipsoids and prime meridians from PROJ's
database (Debian 12 proj-data 9.1.1, EPSG v10.076):

    python3 epsg_make_proj_reference.py /usr/share/proj/proj.db > epsg_proj_reference.tsv

Lines: "unit code factor" (factor empty where proj.db gives none),
"ellipsoid code a b" in metres, "meridian code degrees". Packed DMS
longitudes (unit 9110) are taken apart from their decimal digits.
"""
import sqlite3
import sys
from decimal import Decimal


def packed_dms_degrees(value):
    text = format(Decimal(repr(abs(value))), "f")
    whole, _, fraction = text.partition(".")
    fraction = (fraction + "0000")[:max(4, len(fraction))]
    minutes = int(fraction[:2])
    seconds = Decimal(fraction[2:4] + "." + fraction[4:]) if len(fraction) > 4 else Decimal(fraction[2:4])
    degrees = Decimal(whole) + Decimal(minutes) / 60 + seconds / 3600
    return float(-degrees if value < 0 else degrees)


def main():
    db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True)
    factor = {}
    print("# made by: python3 epsg_make_proj_reference.py /usr/share/proj/proj.db (proj-data 9.1.1)")
    for code, conv in db.execute(
            "SELECT code, conv_factor FROM unit_of_measure WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        factor[str(code)] = conv
        print("unit\t%s\t%s" % (code, "" if conv is None else repr(conv)))
    for code, a, uom, invf, b in db.execute(
            "SELECT code, semi_major_axis, uom_code, inv_flattening, semi_minor_axis FROM ellipsoid "
            "WHERE auth_name='EPSG' ORDER BY CAST(code AS INTEGER)"):
        k = factor[str(uom)]
        a_m = a * k
        b_m = b * k if b is not None else (a_m if invf == 0 else a_m * (1.0 - 1.0 / invf))
        print("ellipsoid\t%s\t%r\t%r" % (code, a_m, b_m))
    for code, longitude, uom in db.execute(
            "SELECT code, longitude, uom_code FROM prime_meridian WHERE auth_name='EPSG' "
            "ORDER BY CAST(code AS INTEGER)"):
        if str(uom) == "9110":
            degrees = packed_dms_degrees(longitude)
        elif str(uom) == "9105":
            degrees = longitude * 0.9
        else:
            degrees = longitude
        print("meridian\t%s\t%r" % (code, degrees))


if __name__ == "__main__":
    main()
