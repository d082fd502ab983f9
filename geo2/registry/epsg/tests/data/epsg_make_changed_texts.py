#!/usr/bin/env python3
"""Makes epsg_identify_changed.txt: PROJ's WKT1_GDAL and WKT1_ESRI texts of a
sample of EPSG CRS, as written and with one thing changed (ellipsoid, prime
meridian, unit, a parameter, TOWGS84, the base's datum, a PROJ EXTENSION, the
vertical unit, the order of two standard parallels), their names kept or
replaced, without AUTHORITY elements; and texts of geographic 3D CRS as GDAL
(projinfo --allow-ellipsoidal-height-as-vertical-crs), ESRI (LINUNIT) and,
with EPSG_QUERY set to the built epsg_query, the registry write them, as
written, renamed and with the height in feet, measured with a 10 m height
(cs2cs TEXT EPSG:c: the horizontal move and the height's).

Each row states how far cs2cs puts a point of the code's area of use apart
between the text's CRS and the code's (metres; the largest of: the direct move
`cs2cs TEXT CODE`; the geocentric position each CRS gives the point on its own
ellipsoid, where a changed ellipsoid shows that cs2cs's ballpark hides; for a
TOWGS84 or base change, the position in WGS 84), the same numbers read in each
CRS's own unit, and the code identification must give: the row's code (or the
EPSG CRS a new base makes it, ALTERNATIVES) when that is within 1 mm, else
none (0). The measured copies have their CRS nodes renamed, since cs2cs takes
a text named as an EPSG CRS for that CRS. Rows:
    label <TAB> code <TAB> expected <TAB> moved_m <TAB> text

Run in this folder: EPSG_QUERY=../../../../../build/test/tools/epsg-query/epsg_query
python3 epsg_make_changed_texts.py (projinfo and cs2cs of PROJ 9.1.1; the
dataset of data/epsg for the areas of use).
"""
import functools
import math
import multiprocessing
import os
import sqlite3
import subprocess
import sys

from epsg_make_named_reference import area_points

HERE = os.path.dirname(os.path.abspath(__file__))
DATASET = os.path.join(HERE, "../../../../../data/epsg/EPSGGeodeticDataset.db")
OUT = os.path.join(HERE, "epsg_identify_changed.txt")
METRES_PER_DEGREE = 111195.0

# ---- a small WKT1 tree: [keyword, items], an item a raw token or a node ----


def parse(text):
    pos = 0

    def node():
        nonlocal pos
        start = pos
        while text[pos] not in "[(":
            pos += 1
        keyword = text[start:pos].strip()
        pos += 1
        items = []
        while True:
            while text[pos] == " ":
                pos += 1
            if text[pos] == '"':
                end = text.index('"', pos + 1)
                items.append(text[pos:end + 1])
                pos = end + 1
            else:
                look = pos
                while text[look] not in ",[]()":
                    look += 1
                if text[look] in "[(":
                    items.append(node())
                else:
                    items.append(text[pos:look].strip())
                    pos = look
            if text[pos] == ",":
                pos += 1
                continue
            pos += 1  # closing bracket
            return [keyword, items]

    return node()


def write(n):
    return n[0] + "[" + ",".join(i if isinstance(i, str) else write(i) for i in n[1]) + "]"


def children(n, keyword):
    return [i for i in n[1] if not isinstance(i, str) and i[0] == keyword]


def find(n, keyword):
    if n[0] == keyword:
        return n
    for i in n[1]:
        if not isinstance(i, str):
            f = find(i, keyword)
            if f is not None:
                return f
    return None


def strip(n, keywords):
    n[1] = [i for i in n[1] if isinstance(i, str) or i[0] not in keywords]
    for i in n[1]:
        if not isinstance(i, str):
            strip(i, keywords)
    return n


def copy(n):
    return parse(write(n))


def number(value):
    return repr(float(value)).rstrip("0").rstrip(".") if "e" not in repr(float(value)) else repr(float(value))


# ---- PROJ ----


@functools.lru_cache(maxsize=None)
def projinfo(code, dialect, options=()):
    out = subprocess.run(["projinfo", "-o", dialect, "--single-line", "-q", *options, "EPSG:%d" % code],
                         capture_output=True, text=True)
    text = out.stdout.strip()
    return text if out.returncode == 0 and text else None


def cs2cs(source, target, points):
    return list(cs2cs_cached(source, target, tuple(points)))


@functools.lru_cache(maxsize=None)
def cs2cs_cached(source, target, points):
    data = "".join("%.10f %.10f %.10f\n" % p for p in points)
    # Several cs2cs at once on a busy machine now and then fail to start.
    for attempt in range(4):
        out = subprocess.run(["cs2cs", "-f", "%.6f", source, target], input=data, capture_output=True, text=True)
        if out.returncode == 0:
            break
    if out.returncode != 0:
        raise RuntimeError(out.stderr)
    rows = []
    for line in out.stdout.strip().splitlines():
        values = line.replace("\t", " ").split()
        if len(values) < 3 or "*" in line:
            raise RuntimeError("no result: " + line)
        rows.append(tuple(float(v) for v in values[:3]))
    return tuple(rows)


def geocentric_of(geogcs):
    """The GEOCCS on a GEOGCS's datum (prime meridian in degrees)."""
    unit = children(geogcs, "UNIT")
    factor = float(unit[0][1][1]) if unit else math.pi / 180
    primem = copy(children(geogcs, "PRIMEM")[0])
    primem[1][1] = number(float(primem[1][1]) * factor / (math.pi / 180))
    primem[1] = primem[1][:2]
    return 'GEOCCS["g",%s,%s,UNIT["metre",1],AXIS["Geocentric X",OTHER],AXIS["Geocentric Y",OTHER],' \
           'AXIS["Geocentric Z",NORTH]]' % (write(children(geogcs, "DATUM")[0]), write(primem))


def geographic_of(geoccs):
    """The GEOGCS in degrees on a GEOCCS's datum."""
    return with_axes('GEOGCS["g",%s,%s,UNIT["degree",0.0174532925199433]]' % (
        write(children(geoccs, "DATUM")[0]), write(children(geoccs, "PRIMEM")[0])))


def unit_factor(n):
    unit = children(n, "UNIT")
    return float(unit[0][1][1]) if unit else 1.0


def horizontal_of(tree):
    return find(tree, "PROJCS") or find(tree, "GEOGCS")


AXES = {"GEOGCS": [["AXIS", ['"Longitude"', "EAST"]], ["AXIS", ['"Latitude"', "NORTH"]]],
        "PROJCS": [["AXIS", ['"Easting"', "EAST"]], ["AXIS", ['"Northing"', "NORTH"]]]}


def with_axes(text):
    """The text in one axis order, longitude-latitude and easting-northing:
    cs2cs takes a GEOGCS without AXIS but with an EPSG code in the EPSG
    order, one without code in WKT1's."""
    tree = strip(parse(text), {"AXIS"})

    def add(n):
        for i in n[1]:
            if not isinstance(i, str):
                add(i)
        if n[0] in AXES:
            at = len(n[1]) - (1 if children(n, "AUTHORITY") and n[1][-1][0] == "AUTHORITY" else 0)
            n[1][at:at] = copy(["x", AXES[n[0]]])[1]
    add(tree)
    return write(tree)


def anonymous(text):
    """The text with its CRS nodes renamed: PROJ takes a text named as an
    EPSG CRS for that CRS, whatever it says (a changed EXTENSION of 3857)."""
    tree = parse(text)

    def rename(n):
        if n[0] in ("PROJCS", "GEOGCS", "GEOCCS", "COMPD_CS"):
            n[1][0] = '"Measured %s"' % n[0]
        for i in n[1]:
            if not isinstance(i, str):
                rename(i)
    rename(tree)
    return write(tree)


def angular_factor(tree):
    """Degrees per unit of the tree's GEOGCS."""
    return unit_factor(find(tree, "GEOGCS")) / (math.pi / 180)


def in_degrees(tree, point):
    """cs2cs reads geographic input in degrees: the text's numbers as such."""
    f = angular_factor(tree)
    return (point[0] * f, point[1] * f, point[2])


def first_working(*measures):
    """The figures that cs2cs gives (it refuses some ESRI texts of changed
    ellipsoids: "Too deep recursion"); None when none works."""
    figures = []
    for measure in measures:
        try:
            figures.append(measure())
        except RuntimeError:
            pass
    return max(figures) if figures else None


def neutral_datum(text):
    """The text with its datum renamed: PROJ 9.1.1 recurses without end
    between a known datum on another prime meridian and the datum itself."""
    tree = parse(text)
    for datum in [find(tree, "DATUM")]:
        datum[1][0] = '"Measured_datum"'
    return write(strip(tree, {"AUTHORITY"}))


def moved(kind, text, reference, point, tie, meridian=False):
    """Metres between where the text's CRS and the reference CRS put the
    point given by the same numbers: the direct move, the geocentric
    positions on each CRS's own ellipsoid and, where the change is of the
    datum's tie to WGS 84 (TOWGS84, the base), the WGS 84 positions."""
    if kind == "geographic 3D":
        # The point with a 10 m height: read back in EPSG's order (latitude,
        # longitude, height), the horizontal move and the height's; and the
        # geocentric positions on each CRS's own ellipsoid, which a changed
        # ellipsoid moves where cs2cs's ballpark keeps the numbers.
        lon, lat = point[0], point[1]

        def direct():
            (y, x, h), = cs2cs(anonymous(text), reference, [(lon, lat, 10.0)])
            return math.hypot((y - lat) * METRES_PER_DEGREE,
                              (x - lon) * METRES_PER_DEGREE * math.cos(math.radians(lat)), h - 10.0)

        def own():
            own_text = write(strip(parse(anonymous(text)), {"AUTHORITY"}))
            own_reference = write(strip(parse(projinfo(int(reference.split(":")[1]), "WKT1_GDAL",
                                                       ("--allow-ellipsoidal-height-as-vertical-crs",))),
                                        {"AUTHORITY"}))
            a, = cs2cs(own_text, geocentric_of(find(parse(own_text), "GEOGCS")), [(lon, lat, 10.0)])
            b, = cs2cs(own_reference, geocentric_of(find(parse(own_reference), "GEOGCS")), [(lon, lat, 10.0)])
            return math.dist(a, b)
        return first_working(direct, own)
    if meridian:
        text, reference = neutral_datum(text), neutral_datum(reference)
    text, reference = with_axes(anonymous(text)), with_axes(reference)
    t, r = parse(text), parse(reference)
    if kind == "compound":
        horizontal = moved("projected" if find(t, "PROJCS") else "geographic", write(horizontal_of(t)),
                           write(horizontal_of(r)), point, tie, meridian)

        def height():
            # 100 in the text's vertical unit against the reference's.
            (_, _, z), = cs2cs(text, reference, [(point[0], point[1], 100.0)])
            return abs(z - 100.0) * unit_factor(find(r, "VERT_CS"))
        return first_working(lambda: horizontal, height)
    if kind == "geocentric":
        def direct():
            (x, y, z), = cs2cs(text, reference, [point])
            return math.dist((x, y, z), point) * unit_factor(r)

        def own():
            a, = cs2cs(text, geographic_of(t), [point])
            b, = cs2cs(reference, geographic_of(r), [point])
            return math.hypot((a[1] - b[1]) * METRES_PER_DEGREE,
                              (a[0] - b[0]) * METRES_PER_DEGREE * math.cos(math.radians(b[1])), a[2] - b[2])
        return first_working(direct, own)
    geographic = kind == "geographic"
    source = in_degrees(t, point) if geographic else point
    target = in_degrees(r, point) if geographic else point

    def direct():
        (x, y, _), = cs2cs(text, reference, [source])
        if geographic:
            return math.hypot((y - target[1]) * METRES_PER_DEGREE,
                              (x - target[0]) * METRES_PER_DEGREE * math.cos(math.radians(target[1])))
        return math.hypot(x - point[0], y - point[1]) * unit_factor(r)

    def own():
        a, = cs2cs(text, geocentric_of(find(t, "GEOGCS")), [source])
        b, = cs2cs(reference, geocentric_of(find(r, "GEOGCS")), [target])
        return math.dist(a, b)

    def wgs84():
        a, = cs2cs(text, "EPSG:4978", [source])
        b, = cs2cs(reference, "EPSG:4978", [target])
        return math.dist(a, b)
    return first_working(direct, own, *([wgs84] if tie else []))


# ---- the changes: each gives the changed tree, or None where it has no place ----


def set_spheroid(tree, delta):
    spheroid = find(tree, "SPHEROID")
    spheroid[1][1] = number(float(spheroid[1][1]) + delta)
    return tree


def shift_meridian(tree):
    # Renamed too: PROJ recurses without end on a "Greenwich" off 0.
    primem = find(tree, "PRIMEM")
    primem[1][:2] = ['"Shifted"', number(float(primem[1][1]) + 1.0)]
    return tree


def angular_unit_grads(tree):
    geogcs = find(tree, "GEOGCS")
    if find(tree, "PROJCS") is not None or geogcs is None:
        return None
    children(geogcs, "UNIT")[0][1][:2] = ['"grad"', "0.015707963267949"]
    return tree


def linear_unit_feet(tree):
    projcs = find(tree, "PROJCS")
    if projcs is None:
        return None
    children(projcs, "UNIT")[0][1][:2] = ['"US survey foot"', "0.304800609601219"]
    return tree


def geocentric_unit_feet(tree):
    children(tree, "UNIT")[0][1][:2] = ['"foot"', "0.3048"]
    return tree


def vertical_unit_feet(tree):
    children(find(tree, "VERT_CS"), "UNIT")[0][1][:2] = ['"US survey foot"', "0.304800609601219"]
    return tree


def parameter_plus(names, delta):
    def change(tree):
        projcs = find(tree, "PROJCS")
        if projcs is None:
            return None
        for p in children(projcs, "PARAMETER"):
            if p[1][0].strip('"').lower().replace(" ", "_") in names:
                p[1][1] = number(float(p[1][1]) + delta)
                return tree
        return None
    return change


def add_towgs84(values):
    def change(tree):
        datum = find(tree, "DATUM")
        if children(datum, "TOWGS84"):
            return None
        at = [i for i, item in enumerate(datum[1]) if not isinstance(item, str) and item[0] == "SPHEROID"][0]
        datum[1].insert(at + 1, ["TOWGS84", [number(v) for v in values]])
        return tree
    return change


def base_of(code, dialect):
    def change(tree):
        projcs = find(tree, "PROJCS")
        other = projinfo(code, dialect)
        if projcs is None or other is None:
            return None
        at = [i for i, item in enumerate(projcs[1]) if not isinstance(item, str) and item[0] == "GEOGCS"][0]
        projcs[1][at] = strip(parse(other), {"AUTHORITY"})
        return tree
    return change


def with_extension(proj_string):
    def change(tree):
        projcs = find(tree, "PROJCS")
        if projcs is None:
            return None
        projcs[1] = [i for i in projcs[1] if isinstance(i, str) or i[0] != "EXTENSION"]
        projcs[1].append(["EXTENSION", ['"PROJ4"', '"%s"' % proj_string]])
        return tree
    return change


def height_unit_feet(tree):
    linear = children(tree, "LINUNIT") or children(find(tree, "VERT_CS") or ["", []], "UNIT")
    linear[0][1][:2] = ['"Foot"', "0.3048"]
    return tree


def renamed_as(name):
    def change(tree):
        tree[1][0] = '"%s"' % name
        return tree
    return change


def changes_of(code, kind, dialect):
    common = [("ellipsoid +100 m", lambda t: set_spheroid(t, 100.0)), ("prime meridian +1", shift_meridian)]
    if kind == "geographic 3D":
        return [("ellipsoid +100 m", lambda t: set_spheroid(t, 100.0)), ("height unit foot", height_unit_feet)]
    if code in ESRI_DATUM_NAMES:
        # ESRI's datum names (D_NAD_1983_2011): as written, and one change
        # (not of 27200: PROJ 9.1.1 moves no point for a false easting of
        # ESRI's New_Zealand_Map_Grid).
        return [("false easting +1234.5", parameter_plus({"false_easting"}, 1234.5))] \
            if dialect == "WKT1_ESRI" and code != 27200 else []
    if code == 32731:
        # PROJ reads the EXTENSION: with +south it is the text's own CRS.
        return [("EXTENSION UTM south", with_extension("+proj=utm +zone=31 +south +datum=WGS84 +units=m +no_defs")),
                ("EXTENSION UTM north", with_extension("+proj=utm +zone=31 +datum=WGS84 +units=m +no_defs"))] \
            if dialect == "WKT1_GDAL" else []
    if code == 4206:
        # Agadez has no transformation to WGS 84: a zero shift is another CRS.
        return [("TOWGS84 zero", add_towgs84([0, 0, 0, 0, 0, 0, 0]))] if dialect == "WKT1_GDAL" else []
    if kind == "geocentric":
        # PROJ takes no prime meridian of a GEOCCS (its X axis stays at
        # Greenwich's): the case is the tests' own.
        return common[:1] + [("unit foot", geocentric_unit_feet)]
    if code == 3857:
        # PROJ reads 3857 by its EXTENSION and the library's reader by its
        # WKT values: changes of those or of the TOWGS84 (which the
        # EXTENSION's +nadgrids=@null overrides) say two things at once.
        return common + [("EXTENSION lon_0 10",
                          with_extension("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=10 +x_0=0 +y_0=0 +k=1 "
                                         "+units=m +nadgrids=@null +wktext +no_defs"))] \
            if dialect == "WKT1_GDAL" else common
    false_easting = parameter_plus({"false_easting"}, 1234.5)
    if kind == "compound":
        return common + [("false easting +1234.5", false_easting), ("unit US survey foot", linear_unit_feet),
                         ("vertical unit US survey foot", vertical_unit_feet)]
    out = common + [("unit grad", angular_unit_grads), ("unit US survey foot", linear_unit_feet),
                    ("false easting +1234.5", false_easting),
                    ("latitude of origin +0.37",
                     parameter_plus({"latitude_of_origin", "latitude_of_natural_origin"}, 0.37))]
    if code == 4326:
        out += [("ellipsoid +0.5 m", lambda t: set_spheroid(t, 0.5))]
    if code == 4230:
        # The name of another datum's CRS (4154) on ED50's own datum.
        out += [("named ED50(ED77)", renamed_as("ED50(ED77)"))]
    if code in LAMBERT_PARALLELS:
        # Either parallel of CRS that state the larger one first or last.
        out += [("standard parallel 1 +0.37", parameter_plus({"standard_parallel_1"}, 0.37)),
                ("standard parallel 2 +0.37", parameter_plus({"standard_parallel_2"}, 0.37))]
    if dialect == "WKT1_GDAL":
        # Not on ED50 itself, whose shift it is, nor on WGS 84, whose datum
        # PROJ takes as WGS 84 whatever TOWGS84 it states.
        if code not in (4230, 4326, 32631):
            out += [("TOWGS84 of ED50", add_towgs84([-87, -98, -121, 0, 0, 0, 0]))]
        if code in (4326, 32631):
            out += [("TOWGS84 zero", add_towgs84([0, 0, 0, 0, 0, 0, 0]))]
        if code == 32631:
            out += [("EXTENSION Mercator",
                     with_extension("+proj=merc +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0 +datum=WGS84 +units=m "
                                    "+no_defs"))]
    if code == 3461:
        out += [("base Conakry 1905", base_of(4315, dialect))]
    if code == 26917:
        # Not NAD83(NSRS2007): cs2cs ties it and NAD83 to WGS 84 alike there.
        out += [("base NAD83(CSRS)", base_of(4617, dialect))]
    return out


# CRS whose PROJ names are newer than the dataset's ("OSGB36", "RGF93 v1":
# 4277, 27700, 2154) are left out: those names find nothing.
SAMPLE = [
    (4326, "geographic"), (4230, "geographic"), (4283, "geographic"), (4269, "geographic"), (4313, "geographic"),
    (4226, "geographic"),
    (32631, "projected"), (28992, "projected"), (26917, "projected"), (25832, "projected"), (31370, "projected"),
    (3461, "projected"), (3409, "projected"), (26930, "projected"), (3857, "projected"), (2193, "projected"),
    # 22700 (Lambert Conic Near-Conformal) is left out: PROJ 9.1.1 moves no point of it.
    (7415, "compound"), (8802, "compound"), (5972, "compound"), (6697, "compound"), (6144, "compound"),
    (4978, "geocentric"), (4936, "geocentric"),
    (7845, "projected"), (26986, "projected"), (3034, "projected"), (22770, "projected"), (32731, "projected"),
    (4206, "geographic"),
    (6341, "projected"), (27200, "projected"), (3158, "projected"), (2070, "projected"),
    (4887, "geographic 3D"), (4979, "geographic 3D"), (4937, "geographic 3D"), (8403, "geographic 3D"),
]
# Lambert Conic Conformal (2SP): 7845 and 26986 state the larger parallel
# first, 3034 the smaller; (1SP) 22770, whose one parallel ESRI writes beside
# its latitude of origin.
LAMBERT_PARALLELS = {7845, 26986, 3034, 22770}
# CRS on datums that ESRI names by no EPSG name nor its abbreviation.
ESRI_DATUM_NAMES = {6341, 27200, 3158, 2070}


def geographic_3d_texts(code):
    """The writers' texts of a geographic 3D CRS: GDAL's compound, ESRI's
    GEOGCS with a LINUNIT and the registry's own."""
    texts = {"GDAL": projinfo(code, "WKT1_GDAL", ("--allow-ellipsoidal-height-as-vertical-crs",)),
             "ESRI": projinfo(code, "WKT1_ESRI")}
    query = os.environ.get("EPSG_QUERY")
    if query:
        out = subprocess.run([query, "--dataset", DATASET, "crs", str(code)], capture_output=True, text=True)
        texts["registry"] = out.stdout.split("\n")[0] if out.returncode == 0 else None
    return {writer: text for writer, text in texts.items() if text}
# A base of another datum makes the text another EPSG CRS, when there is one.
ALTERNATIVES = {(3461, "base Conakry 1905", "WKT1_GDAL"): 31528, (3461, "base Conakry 1905", "WKT1_ESRI"): 31528,
                (26917, "base NAD83(CSRS)", "WKT1_GDAL"): 2958, (26917, "base NAD83(CSRS)", "WKT1_ESRI"): 2958}


def measure(job):
    label, code, kind, text, reference, point, change_name = job
    distance = moved(kind, text, reference, point, "TOWGS84" in change_name or "base" in change_name,
                     "meridian" in change_name)
    if distance is None:
        print("skipped", label, file=sys.stderr)
    return distance


def area_point(db, code):
    """A point of the code's area of use off its centre (the world's is 0, 0,
    where no angle moves) and off the pole (3409)."""
    lon, lat = area_points(db, code)[4]
    return lon, max(min(lat, 80.0), -80.0)


def main():
    db = sqlite3.connect(DATASET)
    rows = []
    jobs = []
    for code, kind in SAMPLE:
        lon, lat = area_point(db, code)
        if kind == "geographic 3D":
            point = (lon, lat, 0.0)
            for writer, own in geographic_3d_texts(code).items():
                base = strip(parse(own), {"AUTHORITY"})
                for change_name, change in [("as written", lambda t: t)] + changes_of(code, kind, writer):
                    for renamed in [False, True]:
                        tree = change(copy(base))
                        if renamed:
                            tree[1][0] = '"Renamed"'
                        label = "%d %s %s%s" % (code, writer, change_name, " renamed" if renamed else "")
                        jobs.append((label, code, kind, write(tree), "EPSG:%d" % code, point, change_name))
            continue
        reference = with_axes(projinfo(code, "WKT1_GDAL"))
        # Coordinates of the point in the code's CRS (WKT1's axis order).
        if kind == "geocentric":
            point = cs2cs(geographic_of(parse(reference)), reference, [(lon, lat, 0.0)])[0]
        elif kind == "geographic":
            point = (lon, lat, 0.0)
        else:
            geographic = write(find(parse(reference), "GEOGCS"))
            x, y, _ = cs2cs(geographic, write(horizontal_of(parse(reference))), [(lon, lat, 0.0)])[0]
            point = (x, y, 0.0)
        # ESRI names 3409's sphere datum by no name of the dataset's.
        dialects = ["WKT1_GDAL"] + (["WKT1_ESRI"] if kind in ("geographic", "projected") and code != 3409 else [])
        deprecated = db.execute("SELECT deprecated FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=?",
                                (code,)).fetchone()[0]
        for dialect in dialects:
            own = projinfo(code, dialect)
            if own is None:
                continue
            # PROJ's names mark CRS that EPSG deprecated after the dataset's
            # version, which the dataset's names do not carry.
            base = strip(parse(own.replace(" (deprecated)", "")), {"AUTHORITY"})
            for change_name, change in [("as written", lambda t: t)] + changes_of(code, kind, dialect):
                changed = change(copy(base))
                if changed is None:
                    continue
                # A deprecated CRS is found by its own name only, a GEOCCS
                # without its name by its datum, which WGS 84's and ETRS89's
                # share with deprecated GEOCCS: the answer is no code.
                for renamed in ([False] if deprecated or kind == "geocentric" else [False, True]):
                    tree = copy(changed)
                    if renamed:
                        tree[1][0] = '"Renamed"'
                    text = write(tree)
                    label = "%d %s %s%s" % (code, dialect, change_name, " renamed" if renamed else "")
                    jobs.append((label, code, kind, text, reference, point, change_name))
                    other = ALTERNATIVES.get((code, change_name, dialect))
                    if other is not None:
                        jobs.append((label, other, kind, text, with_axes(projinfo(other, "WKT1_GDAL")), point,
                                     change_name))
    with multiprocessing.Pool(4) as pool:
        measured = pool.map(measure, jobs)
    # A row for each text: its code, and the other CRS the text may be.
    results = {}
    for (label, code, kind, text, reference, point, change_name), distance in zip(jobs, measured):
        if distance is not None:
            results.setdefault(label, (text, []))[1].append((code, distance))
    for label, (text, measured_codes) in results.items():
        code, distance = measured_codes[0]
        for other, other_distance in measured_codes[1:]:
            if other_distance <= 1e-3:
                code, distance = other, other_distance
        expected = code if distance <= 1e-3 else 0
        if " as written" not in label and expected == measured_codes[0][0]:
            print("no move:", label, distance, file=sys.stderr)
        rows.append((label, code, expected, distance, text))
    with open(OUT, "w") as out:
        out.write("# Made by epsg_make_changed_texts.py (projinfo -o WKT1_GDAL|WKT1_ESRI --single-line -q EPSG:c, "
                  "changed; cs2cs -f %.6f TEXT REFERENCE, PROJ 9.1.1)\n")
        out.write("# label\tcode\texpected\tmoved_m\ttext\n")
        for label, code, expected, distance, text in rows:
            out.write("%s\t%d\t%d\t%.4f\t%s\n" % (label, code, expected, distance, text))
    print(len(rows), "rows", file=sys.stderr)


if __name__ == "__main__":
    main()
