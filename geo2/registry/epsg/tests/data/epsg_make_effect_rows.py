#!/usr/bin/env python3
"""Makes epsg_identify_effect.txt: PROJ's WKT1_GDAL and WKT1_ESRI texts of
EPSG CRS (and GDAL's compound form of geographic 3D CRS) without AUTHORITY
elements, as written or with one thing changed that moves points while the
values look alike: an axis flipped or swapped, a height pointing down, a
parameter PROJ writes under another name than the dataset's, a scale factor
times (1 + 1e-6), an angle + 1e-6 degrees, a false easting + 1 cm, a datum
name the dataset does not hold; and texts other readers identify that carry
a parameter at its default or a method's ESRI name. Each row states how far
cs2cs puts the same numbers apart between the text's CRS and the code's
(metres; the largest over five points of the code's area of use; for
geographic texts the numbers in the code's axis order) and projinfo's first
identification of the text, and the code identification must give: the
row's code where that is within 1 mm, else none (0) or the CRS of the same
definition that the text is (ALTERNATIVES). Rows:
    label <TAB> code <TAB> expected <TAB> moved_m <TAB> projinfo <TAB> text

Run in this folder: /usr/bin/python3 epsg_make_effect_rows.py (projinfo and
cs2cs of PROJ 9.1.1; the dataset of data/epsg for the areas of use).
"""
import math
import os
import re
import sqlite3
import subprocess

from epsg_make_changed_texts import anonymous, children, copy, cs2cs, find, number, parse, strip, write
from epsg_make_named_reference import area_points

HERE = os.path.dirname(os.path.abspath(__file__))
DATASET = os.path.join(HERE, "../../../../../data/epsg/EPSGGeodeticDataset.db")
OUT = os.path.join(HERE, "epsg_identify_effect.txt")
METRES_PER_DEGREE = 111195.0

# The CRS of the same definition a changed text is: another axis order.
# 3786 is deprecated: its text is the current CRS of its name, 4088, as
# projinfo finds. ESRI writes a CRS of longitude first as its latitude first
# twin (7042, RGF93 (lon-lat) 3D, as 4965): a text without AXIS is that one.
ALTERNATIVES = {("5041", "northing first"): 32661, ("32661", "easting first"): 5041, ("3786", "as written"): 4088,
                ("7042", "as written"): 4965}
# Rows cs2cs does not measure: PROJ 9.1.1 reads GDAL's ellipsoidal VERT_CS
# as pointing up whatever its AXIS says (projinfo identifies nothing), and
# takes a GEOGCS without TOWGS84 to any other datum by no shift (projinfo
# finds the Camacupa 1948 datum's values 4220 under Nahrwan 1967's name).
NOT_MEASURED = {("4979", "height DOWN"), ("4898", "height DOWN"), ("4220", "named Nahrwan 1967")}
# Rows of a method cs2cs computes for neither CRS (PROJ 9.1.1 has no west
# orientated Lambert), decided by projinfo's identification of the text.
BY_PROJINFO = {("2303", "as written")}
# Texts identification does not read whatever cs2cs makes of them: WKT2,
# which states a CRS otherwise than WKT1.
NOT_READ = {"WKT2_2019"}
# Texts identification refuses whatever cs2cs makes of them: a unit factor
# that is no positive number (PROJ 9.1.1 reads a degree of a negative
# factor as the degree).
REFUSED = {("4326", "UNIT degree -0.0174532925199433")}
# Texts naming another datum than their code's, by the geographic CRS of
# that datum: cs2cs measures no datum in the text (it has no TOWGS84, and
# PROJ takes no shift between datums it does not identify), so the move is
# also that between the two CRS's WGS 84 positions (NAD27 and NAD27(76),
# 16 m apart at 41N 93W).
DATUM_CHANGED = {("26776", "datum of 4608"): 4608, ("26792", "datum of 4608"): 4608,
                 ("6966", "datum of 4608"): 4608}
# Texts the WKT1 tree of epsg_make_changed_texts cannot take apart (no
# commas, another keyword, WKT2): cs2cs reads them as they stand.
AS_THEY_STAND = {"no commas", "PRJCS"}


def projinfo(code, dialect, *options):
    out = subprocess.run(["projinfo", "-o", dialect, "--single-line", "-q", *options, "EPSG:%d" % code],
                         capture_output=True, text=True)
    text = out.stdout.strip()
    if out.returncode != 0 or not text:
        return None
    # WKT2 as written, its ID elements kept.
    return text if dialect.startswith("WKT2") else write(strip(parse(text), {"AUTHORITY"}))


def identified(text):
    out = subprocess.run(["projinfo", "--identify", "-q", "-o", "PROJ", text], capture_output=True, text=True)
    found = re.findall(r"^(\S+:\S+): (\d+) %", out.stdout, re.M)
    return "%s %s%%" % found[0] if found else "none"


def lat_lon(geogcs):
    """A GEOGCS stating the axes latitude, longitude (EPSG's order)."""
    tree = strip(copy(geogcs), {"AXIS"})
    tree[1] += [["AXIS", ['"Latitude"', "NORTH"]], ["AXIS", ['"Longitude"', "EAST"]]]
    tree[1][0] = '"Measured source"'
    return write(tree)


def northing_first(db, code):
    """Whether the code's first axis is its northing: a north or south axis
    that is no polar one, or a polar one abbreviated N."""
    orientation, abbreviation = db.execute(
        "SELECT a.coord_axis_orientation, a.coord_axis_abbreviation FROM epsg_coordinateaxis a JOIN "
        "epsg_coordinatereferencesystem c ON c.coord_sys_code = a.coord_sys_code WHERE c.coord_ref_sys_code = ? "
        "AND a.coord_axis_order = 1", (code,)).fetchone()
    if " along " in orientation:
        return abbreviation.startswith("N")
    return orientation.lower() in ("north", "south")


def moved(db, code, text, reference):
    """Metres between the numbers the text's CRS and the code's give. A
    text that states no AXIS is read in the code's axis order (PROJ reads
    it as easting, northing or longitude, latitude)."""
    t, r = parse(anonymous(text)), parse(reference)
    worst = 0.0
    for lon, lat in area_points(db, code):
        if t[0] == "PROJCS":
            (ax, ay, _), = cs2cs(lat_lon(find(t, "GEOGCS")), write(t), [(lat, lon, 0.0)])
            (bx, by, _), = cs2cs(lat_lon(find(r, "GEOGCS")), "EPSG:%d" % code, [(lat, lon, 0.0)])
            if not children(t, "AXIS") and northing_first(db, code):
                bx, by = by, bx
            worst = max(worst, math.hypot(ax - bx, ay - by))
        else:
            # The same numbers read by the text and the code (latitude,
            # longitude, a 10 m height).
            geogcs = find(t, "GEOGCS")
            swapped = not northing_first(db, code)
            if not children(geogcs, "AXIS"):
                axes = [["AXIS", ['"Latitude"', "NORTH"]], ["AXIS", ['"Longitude"', "EAST"]]]
                geogcs[1] += axes[::-1] if swapped else axes
            if swapped:
                (x, y, h), = cs2cs(write(t), "EPSG:%d" % code, [(lon, lat, 10.0)])
            else:
                (y, x, h), = cs2cs(write(t), "EPSG:%d" % code, [(lat, lon, 10.0)])
            worst = max(worst, math.hypot((y - lat) * METRES_PER_DEGREE,
                                          (x - lon) * METRES_PER_DEGREE * math.cos(math.radians(lat)), h - 10.0))
    return worst


def moved_as_read(db, code, text):
    """Metres between the numbers cs2cs gives with the text as it stands
    and with the code (a projected code's points from its base CRS)."""
    kind, base = db.execute("SELECT coord_ref_sys_kind, source_geogcrs_code FROM epsg_coordinatereferencesystem "
                            "WHERE coord_ref_sys_code = ?", (code,)).fetchone()
    worst = 0.0
    for lon, lat in area_points(db, code):
        if kind == "projected":
            (ax, ay, _), = cs2cs("EPSG:%d" % base, text, [(lat, lon, 0.0)])
            (bx, by, _), = cs2cs("EPSG:%d" % base, "EPSG:%d" % code, [(lat, lon, 0.0)])
            worst = max(worst, math.hypot(ax - bx, ay - by))
        else:
            (y, x, h), = cs2cs(text, "EPSG:%d" % code, [(lat, lon, 10.0)])
            worst = max(worst, math.hypot((y - lat) * METRES_PER_DEGREE,
                                          (x - lon) * METRES_PER_DEGREE * math.cos(math.radians(lat)), h - 10.0))
    return worst


def datum_moved(db, code, datum_crs):
    """Metres between the WGS 84 positions of the same numbers on the
    code's base CRS and on the CRS of another datum."""
    base = db.execute("SELECT source_geogcrs_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = ?",
                      (code,)).fetchone()[0] or code
    worst = 0.0
    for lon, lat in area_points(db, code):
        (ay, ax, _), = cs2cs("EPSG:%d" % base, "EPSG:4326", [(lat, lon, 0.0)])
        (by, bx, _), = cs2cs("EPSG:%d" % datum_crs, "EPSG:4326", [(lat, lon, 0.0)])
        worst = max(worst, math.hypot((ay - by) * METRES_PER_DEGREE,
                                      (ax - bx) * METRES_PER_DEGREE * math.cos(math.radians(lat))))
    return worst


def replaced(old, new):
    def change(text):
        assert old in text, (old, text)
        return text.replace(old, new)
    return change


def with_axes(*axes):
    def change(text):
        tree = strip(parse(text), {"AXIS"})
        node = find(tree, "PROJCS") or find(tree, "GEOGCS")
        node[1] += [["AXIS", ['"%s"' % name, direction]] for name, direction in axes]
        return write(tree)
    return change


def parameter(name, change_value):
    def change(text):
        tree = parse(text)
        for p in children(find(tree, "PROJCS"), "PARAMETER"):
            if p[1][0].strip('"') == name:
                p[1][1] = number(change_value(float(p[1][1])))
                return write(tree)
        raise KeyError(name)
    return change


def renamed(text):
    tree = parse(text)
    node = find(tree, "PROJCS") or find(tree, "GEOGCS")
    node[1][0] = '"Renamed"'
    return write(tree)


def without(keyword):
    def change(text):
        return write(strip(parse(text), {keyword}))
    return change


def unit_factor_of(keyword_of_parent, factor):
    """The UNIT of the PROJCS (or of the GEOGCS) with another factor."""
    def change(text):
        tree = parse(text)
        unit, = children(find(tree, keyword_of_parent), "UNIT")
        unit[1][1] = factor
        return write(tree)
    return change


GDAL_3D = ("--allow-ellipsoidal-height-as-vertical-crs",)
AS_WRITTEN = lambda text: text
ROWS = [
    # Axes.
    (3513, "WKT1_GDAL", (), "easting WEST", replaced('AXIS["Easting",EAST]', 'AXIS["Easting",WEST]')),
    (3513, "WKT1_GDAL", (), "easting WEST renamed",
     lambda t: renamed(t.replace('AXIS["Easting",EAST]', 'AXIS["Easting",WEST]'))),
    (4025, "WKT1_GDAL", (), "axes as EPSG's", with_axes(("Latitude", "NORTH"), ("Longitude", "EAST"))),
    (4025, "WKT1_GDAL", (), "latitude SOUTH", with_axes(("Latitude", "SOUTH"), ("Longitude", "EAST"))),
    (4025, "WKT1_GDAL", (), "longitude first", with_axes(("Longitude", "EAST"), ("Latitude", "NORTH"))),
    (4979, "WKT1_GDAL", GDAL_3D, "as written", AS_WRITTEN),
    (4979, "WKT1_GDAL", GDAL_3D, "height DOWN", replaced('"Ellipsoidal height",UP', '"Ellipsoidal height",DOWN')),
    (4898, "WKT1_GDAL", GDAL_3D, "height DOWN", replaced('"Ellipsoidal height",UP', '"Ellipsoidal height",DOWN')),
    (5041, "WKT1_GDAL", (), "northing first", lambda t: renamed(with_axes(("Northing", "SOUTH"),
                                                                          ("Easting", "SOUTH"))(t))),
    (32661, "WKT1_GDAL", (), "easting first", lambda t: renamed(with_axes(("Easting", "SOUTH"),
                                                                          ("Northing", "SOUTH"))(t))),
    (2046, "WKT1_GDAL", (), "easting WEST", with_axes(("Easting", "WEST"), ("Northing", "NORTH"))),
    # Parameters under PROJ's names.
    (3513, "WKT1_GDAL", (), "latitude_of_center 24.37", parameter("latitude_of_center", lambda v: v + 0.37)),
    (3513, "WKT1_GDAL", (), "longitude_of_center -83.63", parameter("longitude_of_center", lambda v: v + 0.37)),
    (5514, "WKT1_GDAL", (), "as written", AS_WRITTEN),
    (5514, "WKT1_GDAL", (), "longitude_of_center +0.37", parameter("longitude_of_center", lambda v: v + 0.37)),
    (2065, "WKT1_GDAL", (), "longitude_of_center +0.37", parameter("longitude_of_center", lambda v: v + 0.37)),
    (3295, "WKT1_GDAL", (), "as written", AS_WRITTEN),
    (3295, "WKT1_GDAL", (), "false_easting +12.3", parameter("false_easting", lambda v: v + 12.3)),
    (3295, "WKT1_GDAL", (), "latitude_of_center +0.37", parameter("latitude_of_center", lambda v: v + 0.37)),
    (3295, "WKT1_ESRI", (), "as written", AS_WRITTEN),
    (3295, "WKT1_ESRI", (), "False_Easting +12.3", parameter("False_Easting", lambda v: v + 12.3)),
    (3295, "WKT1_ESRI", (), "Latitude_Of_Origin +0.37", parameter("Latitude_Of_Origin", lambda v: v + 0.37)),
    # Values near alike.
    (3047, "WKT1_GDAL", (), "as written", AS_WRITTEN),
    (3047, "WKT1_GDAL", (), "scale_factor x (1+1e-6)", parameter("scale_factor", lambda v: v * (1 + 1e-6))),
    (3047, "WKT1_GDAL", (), "central_meridian +1e-6", parameter("central_meridian", lambda v: v + 1e-6)),
    (3047, "WKT1_GDAL", (), "false_easting +1 cm", parameter("false_easting", lambda v: v + 0.01)),
    (3513, "WKT1_GDAL", (), "standard_parallel_1 +1e-6", parameter("standard_parallel_1", lambda v: v + 1e-6)),
    (5514, "WKT1_GDAL", (), "scale_factor x (1+1e-6)", parameter("scale_factor", lambda v: v * (1 + 1e-6))),
    # A datum name the dataset does not hold.
    (4220, "WKT1_GDAL", (), "named Nahrwan 1967", replaced('GEOGCS["Camacupa 1948"', 'GEOGCS["Nahrwan 1967"'), 4270),
    # What other readers find.
    (3000, "WKT1_GDAL", (), "as written", AS_WRITTEN),
    (3000, "WKT1_GDAL", (), "as written renamed", renamed),
    (7085, "WKT1_GDAL", GDAL_3D, "as written", AS_WRITTEN),
    (31469, "WKT1_GDAL", (), "as written renamed", renamed),
] + [(code, "WKT1_ESRI", (), "as written", AS_WRITTEN) for code in (2303, 3279, 3395, 3410, 3591, 3786, 5513, 6275)] + [
    # ESRI's texts on datums of two axis orders (RGF93 and RGF93 (lon-lat)
    # among them), of spherical methods under ellipsoidal names and of
    # Colombia Urban (IGAC_Plano_Cartesiano), which projinfo finds; 5513's
    # above, which projinfo finds too, is 1,260 km off in cs2cs: no 5513.
    (code, "WKT1_ESRI", (), "as written", AS_WRITTEN)
    for code in (4171, 4463, 4466, 4469, 4470, 4624, 4627, 4965, 4967, 4971, 5488, 7072, 7042, 2154, 2972, 2975,
                 3313, 3942, 3943, 3944, 3945, 3946, 3947, 3948, 3949, 3950, 4088, 4467, 4471, 5644)
    + tuple(range(6244, 6275))
] + [(3410, "WKT1_GDAL", (), "as written", AS_WRITTEN)] + [
    # ESRI's Rectified_Skew_Orthomorphic names (Hotine A and B with their
    # XY_Plane_Rotation, 3167 in truncated Sears chains), datums whose
    # ellipsoid ESRI writes as GRS 1980 for WGS 84 or back (IGM95, POSGAR
    # 2007) and ESRI datum names of a current and a deprecated datum
    # (Garoua, Kerguelen).
    (code, "WKT1_ESRI", (), "as written", AS_WRITTEN)
    for code in (3167, 3168, 3375, 3376, 5247, 29871, 29872, 29873, 3064, 3065, 2312, 3336)
    + tuple(range(5343, 5350))
] + [
    # ESRI's Mercator with the Standard_Parallel_1 whose scale is the 1SP
    # CRS's scale factor, its Lambert_Conformal_Conic with a Scale_Factor
    # beside both parallels (Michigan) and its Behrmann.
    (code, "WKT1_ESRI", (), "as written", AS_WRITTEN)
    for code in (3000, 3001, 3002, 5329, 5330, 5331, 6201, 6202, 6966, 6933)
] + [
    # ESRI's Krovak turned to east and north (X_Scale -1, XY_Plane_Rotation
    # 90) is Krovak (North Orientated); its south-west grids, which cs2cs
    # puts 1.4 Mm off, are none. (PROJ 9.1.1 reads every ESRI Krovak as
    # north orientated, whatever the three say: cs2cs cannot measure a turn
    # left half done, which the identification tests take up.)
    (code, "WKT1_ESRI", (), "as written", AS_WRITTEN) for code in (5221, 5514, 8353, 2065, 8352)
] + [
    (5514, "WKT1_ESRI", (), "Azimuth +1e-6", parameter("Azimuth", lambda v: v + 1e-6)),
    # A known datum name is the CRS's datum, whatever the CRS's name says:
    # NAD27 beside its realisations NAD27(76) and NAD27(CGQ77), 16 m apart
    # at 41N 93W. Each text is measured against the CRS of the datum it
    # names (the projected ones against their own code: no EPSG CRS of their
    # parameters stands on NAD27(76)).
    (4267, "WKT1_GDAL", (), "datum of 4608",
     replaced('DATUM["North_American_Datum_1927"', 'DATUM["North_American_Datum_1927_1976"'), 4608),
    (4267, "WKT1_GDAL", (), "datum of 4608 renamed",
     lambda t: renamed(replaced('DATUM["North_American_Datum_1927"', 'DATUM["North_American_Datum_1927_1976"')(t)),
     4608),
    (4267, "WKT1_GDAL", (), "datum of 4609",
     replaced('DATUM["North_American_Datum_1927"', 'DATUM["North_American_Datum_1927_CGQ77"'), 4609),
    (4608, "WKT1_GDAL", (), "datum of 4267",
     replaced('DATUM["North_American_Datum_1927_1976"', 'DATUM["North_American_Datum_1927"'), 4267),
    (4609, "WKT1_GDAL", (), "datum of 4267",
     replaced('DATUM["North_American_Datum_1927_CGQ77"', 'DATUM["North_American_Datum_1927"'), 4267),
    (26776, "WKT1_GDAL", (), "datum of 4608",
     replaced('DATUM["North_American_Datum_1927"', 'DATUM["North_American_Datum_1927_1976"')),
    (26792, "WKT1_GDAL", (), "datum of 4608",
     replaced('DATUM["North_American_Datum_1927"', 'DATUM["North_American_Datum_1927_1976"')),
    (6966, "WKT1_ESRI", (), "datum of 4608",
     replaced('DATUM["D_North_American_1927"', 'DATUM["D_NAD_1927_Definition_1976"')),
    # A name without the values that decide it (PROJ refuses each).
    (4326, "WKT1_GDAL", (), "name only", lambda t: 'GEOGCS["WGS 84"]'),
    (4326, "WKT1_GDAL", (), "without DATUM", without("DATUM")),
    (4326, "WKT1_GDAL", (), "without SPHEROID", without("SPHEROID")),
    (32631, "WKT1_GDAL", (), "GEOGCS name only",
     lambda t: write([parse(t)[0], [i if isinstance(i, str) or i[0] != "GEOGCS" else parse('GEOGCS["WGS 84"]')
                                    for i in parse(t)[1]]])),
    (32631, "WKT1_GDAL", (), "without DATUM", without("DATUM")),
    (32631, "WKT1_GDAL", (), "without SPHEROID", without("SPHEROID")),
    (32631, "WKT1_GDAL", (), "without PROJECTION", without("PROJECTION")),
    # A unit factor that is no positive number; a text without commas; a
    # misspelt keyword.
    (32631, "WKT1_GDAL", (), "UNIT metre -1", unit_factor_of("PROJCS", "-1")),
    (32631, "WKT1_GDAL", (), "UNIT metre 0", unit_factor_of("PROJCS", "0")),
    (4326, "WKT1_GDAL", (), "UNIT degree -0.0174532925199433", unit_factor_of("GEOGCS", "-0.0174532925199433")),
    (32631, "WKT1_GDAL", (), "no commas", lambda t: t.replace(",", " ")),
    (32631, "WKT1_GDAL", (), "PRJCS", lambda t: "PRJCS" + t[len("PROJCS"):]),
    # WKT2, which identification does not read.
    (4326, "WKT2_2019", (), "as written", AS_WRITTEN),
    (32631, "WKT2_2019", (), "as written", AS_WRITTEN),
    (4326, "WKT2_2019", (), "without ID", lambda t: re.sub(r',ID\["EPSG",\d+\]', "", t)),
    (32631, "WKT2_2019", (), "without ID", lambda t: re.sub(r',ID\["EPSG",\d+\]', "", t)),
]


def main():
    db = sqlite3.connect("file:%s?mode=ro" % DATASET, uri=True)
    lines = ["# Made by epsg_make_effect_rows.py (projinfo -o WKT1_GDAL|WKT1_ESRI --single-line -q "
             "[--allow-ellipsoidal-height-as-vertical-crs] EPSG:c, changed; cs2cs -f %.6f; projinfo --identify; "
             "PROJ 9.1.1)",
             "# label\tcode\texpected\tmoved_m\tprojinfo\ttext"]
    for row in ROWS:
        code, dialect, options, change_name, change = row[:5]
        # A row may be measured against another code than its text's.
        row_code = row[5] if len(row) > 5 else code
        text = change(projinfo(code, dialect, *options))
        reference = projinfo(row_code, "WKT1_GDAL", *options) or projinfo(row_code, dialect, *options)
        try:
            distance = (moved_as_read(db, row_code, text) if change_name in AS_THEY_STAND or dialect in NOT_READ
                        else moved(db, row_code, text, reference))
            if (str(code), change_name) in DATUM_CHANGED:
                distance = max(distance, datum_moved(db, row_code, DATUM_CHANGED[(str(code), change_name)]))
            figure = "%.4f" % distance
        except RuntimeError:
            distance, figure = None, "none"
        if (str(code), change_name) in NOT_MEASURED:
            distance, figure = None, "none"
        alternative = ALTERNATIVES.get((str(code), change_name))
        expected = alternative if alternative else (row_code if distance is not None and distance <= 1e-3 else 0)
        answer = identified(text)
        if (str(code), change_name) in BY_PROJINFO:
            expected = row_code if answer.startswith("EPSG:%d " % row_code) else 0
        if dialect in NOT_READ or (str(code), change_name) in REFUSED:
            expected = 0
        lines.append("%d %s %s\t%d\t%d\t%s\t%s\t%s" % (code, dialect, change_name, row_code, expected, figure,
                                                      answer, text))
    with open(OUT, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
