#!/usr/bin/python3
# Makes geographic_wgs84_reference.txt: every geographic 2D CRS of the EPSG
# dataset that a transformation or concatenated operation joins to WGS 84
# (EPSG:4326) and every one on a prime meridian other than Greenwich, each
# as its EPSG code, as PROJ 9.1.1 writes it in WKT1_GDAL and in WKT1_ESRI:
#   projinfo -o WKT1_GDAL --single-line -q EPSG:<code>
#   projinfo -o WKT1_ESRI --single-line -q EPSG:<code>
# and cs2cs's result at the centre of the CRS's area of use, in each form,
# toward EPSG:4326 and, for a CRS on another meridian, toward the Greenwich
# CRS of its datum (the same name without the meridian, in the same form):
#   echo "<first> <second>" | cs2cs -f %.10f <source> <target>
# cs2cs reads and writes degrees in each CRS's own axis order (projinfo -o
# PROJJSON says it); where it builds no operation between two texts ("Too
# deep recursion" from ESRI's texts) it is run again with --authority EPSG,
# and the row says so. Lines:
#   T<TAB>code<TAB>form<TAB>text            form G (WKT1_GDAL) or E (WKT1_ESRI)
#   P<TAB>source<TAB>target<TAB>form<TAB>lon lat<TAB>lon' lat'<TAB>options
# form C is the EPSG code; lon lat on the source in its own unit (grads for
# the CRS in grads, east of its prime meridian), lon' lat' in degrees on the target, '-' where cs2cs
# gives none. Run in this folder:
#   /usr/bin/python3 make_geographic_wgs84_reference.py ../../../../data/epsg/EPSGGeodeticDataset.db \
#       > geographic_wgs84_reference.txt
import json
import re
import sqlite3
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from functools import lru_cache

db = sqlite3.connect(sys.argv[1] if len(sys.argv) > 1 else "../../../../data/epsg/EPSGGeodeticDataset.db")

GEOGRAPHIC = ("select c.coord_ref_sys_code from epsg_coordinatereferencesystem c "
              "where c.coord_ref_sys_kind = 'geographic 2D' and c.deprecated = 0 and c.coord_ref_sys_code <> 4326 ")
JOINED = GEOGRAPHIC + ("and exists (select 1 from epsg_coordoperation o where o.deprecated = 0 and "
                       "o.coord_op_type in ('transformation', 'concatenated operation') and "
                       "((o.source_crs_code = c.coord_ref_sys_code and o.target_crs_code = 4326) or "
                       "(o.target_crs_code = c.coord_ref_sys_code and o.source_crs_code = 4326)))")
OTHER_MERIDIAN = GEOGRAPHIC + ("and (select prime_meridian_code from epsg_datum d "
                               "where d.datum_code = c.datum_code) <> 8901")


def codes(query):
    return [r[0] for r in db.execute(query).fetchall()]


def greenwich_twin(code):
    name, ellipsoid = db.execute("select c.coord_ref_sys_name, d.ellipsoid_code from epsg_coordinatereferencesystem c "
                                 "join epsg_datum d on d.datum_code = c.datum_code "
                                 "where c.coord_ref_sys_code = ?", (code,)).fetchone()
    plain = re.sub(r" \([A-Za-z]+\)$", "", name)
    row = db.execute(GEOGRAPHIC + "and c.coord_ref_sys_name = ? and (select d.prime_meridian_code from epsg_datum d "
                     "where d.datum_code = c.datum_code) = 8901 and (select d.ellipsoid_code from epsg_datum d "
                     "where d.datum_code = c.datum_code) = ? order by c.coord_ref_sys_code", (plain, ellipsoid)).fetchone()
    return row[0] if row else None


def centre(code):
    w, e, s, n, unit = db.execute(
        "select a.area_west_bound_lon, a.area_east_bound_lon, a.area_south_bound_lat, a.area_north_bound_lat, "
        "(select x.uom_code from epsg_coordinateaxis x where x.coord_sys_code = c.coord_sys_code "
        "and x.coord_axis_order = 1) from epsg_coordinatereferencesystem c "
        "join epsg_area a on a.area_code = c.area_of_use_code where c.coord_ref_sys_code = ?", (code,)).fetchone()
    if e < w:
        e += 360.0
    lon = (w + e) / 2.0
    if lon > 180.0:
        lon -= 360.0
    return round(lon, 6), round((s + n) / 2.0, 6), unit


# A longitude east of Greenwich as one east of the CRS's prime meridian
# (PRIMEM of the WKT1_GDAL text, in degrees).
def meridian_relative(lon, gdal_text):
    found = re.search(r'PRIMEM\["[^"]*",([-0-9.eE]+)', gdal_text or "")
    lon -= float(found.group(1)) if found else 0.0
    return lon - 360.0 if lon > 180.0 else lon + 360.0 if lon < -180.0 else lon


def run(args, stdin=""):
    return subprocess.run(args, input=stdin, capture_output=True, text=True)


def text_of(code, form):
    out = run(["projinfo", "-o", "WKT1_GDAL" if form == "G" else "WKT1_ESRI", "--single-line", "-q",
               "EPSG:%d" % code]).stdout.strip()
    return out if out.startswith("GEOGCS[") else None


@lru_cache(maxsize=None)
def north_first(definition):
    out = run(["projinfo", "-o", "PROJJSON", "-q", definition]).stdout
    try:
        axes = json.loads(out)["coordinate_system"]["axis"]
    except (ValueError, KeyError):
        return False
    return axes[0]["direction"] in ("north", "south")


def cs2cs(source, target, lon, lat):
    first = north_first(source)
    point = "%.10f %.10f\n" % ((lat, lon) if first else (lon, lat))
    last = north_first(target)
    for options in ([], ["--authority", "EPSG"]):
        out = run(["cs2cs"] + options + ["-f", "%.10f", source, target], point).stdout.split()
        if len(out) >= 2 and out[0] != "*":
            u, v = float(out[0]), float(out[1])
            return ((v, u) if last else (u, v)), " ".join(options) or "-"
    return None, "-"


def main():
    joined = codes(JOINED)
    other = codes(OTHER_MERIDIAN)
    sources = sorted(set(joined) | set(other))
    twins = {c: greenwich_twin(c) for c in other}
    everything = sorted(set(sources) | {t for t in twins.values() if t})
    texts = {}
    for code in everything:
        for form in "GE":
            texts[(code, form)] = text_of(code, form)

    def definition(code, form):
        return "EPSG:%d" % code if form == "C" else texts[(code, form)]

    jobs = []
    for code in sources:
        lon, lat, unit = centre(code)
        for target in [4326] + ([twins[code]] if twins.get(code) else []):
            for form in "CGE":
                source_text = definition(code, form)
                target_text = "EPSG:4326" if target == 4326 else definition(target, form)
                if source_text and target_text:
                    jobs.append((code, target, form, lon, lat, unit, source_text, target_text))

    def one(job):
        code, target, form, lon, lat, unit, source_text, target_text = job
        lon = meridian_relative(lon, texts[(code, "G")])
        moved, options = cs2cs(source_text, target_text, lon, lat)
        scale = 400.0 / 360.0 if unit == 9105 else 1.0
        where = "%.10f %.10f" % moved if moved else "-"
        return "P\t%d\t%d\t%s\t%.10f %.10f\t%s\t%s" % (code, target, form, lon * scale, lat * scale, where, options)

    print("# T code form text; P source target form lon lat (source unit) -> lon' lat' (degrees) cs2cs-options: "
          "PROJ 9.1.1 projinfo and cs2cs, make_geographic_wgs84_reference.py")
    for (code, form), text in sorted(texts.items()):
        if text:
            print("T\t%d\t%s\t%s" % (code, form, text))
    with ThreadPoolExecutor(max_workers=2) as pool:
        for line in pool.map(one, jobs):
            print(line)


# With --operations source:operation ...: where the transformation the
# build takes toward WGS 84 is not the one cs2cs takes (a newer dataset's,
# or a ballpark), cct's result of the build's operation at the same point
# (the centre of the source's area of use, on Greenwich, in degrees):
#   echo "<lat> <lon>" | cct -d 10 EPSG:<operation>
# Operation 0 is none: the point stays. Lines:
#   O<TAB>source<TAB>operation<TAB>lon lat<TAB>lon' lat'
# Run in this folder:
#   /usr/bin/python3 make_geographic_wgs84_reference.py ../../../../data/epsg/EPSGGeodeticDataset.db \
#       --operations 4141:1073 ... > geographic_wgs84_operations.txt
def operations(pairs):
    print("# O source operation lon lat -> lon' lat' (degrees, Greenwich): PROJ 9.1.1 cct, "
          "make_geographic_wgs84_reference.py --operations")
    for pair in pairs:
        code, operation = (int(v) for v in pair.split(":"))
        lon, lat, _ = centre(code)
        moved = (lon, lat)
        if operation != 0:
            out = run(["cct", "-d", "10", "EPSG:%d" % operation], "%.10f %.10f 0 0\n" % (lat, lon)).stdout.split()
            moved = (float(out[1]), float(out[0]))
        print("O\t%d\t%d\t%.10f %.10f\t%.10f %.10f" % (code, operation, lon, lat, moved[0], moved[1]))


# With --every-operation: cct's result, at the centre of each source's area
# of use, of every transformation and concatenated operation of the dataset
# between the source's base (or its Greenwich twin) and WGS 84 (4326) or
# ETRS89 (4258, which the library takes for WGS 84), either way, whose ends
# are in degrees on Greenwich:
#   echo "<lat> <lon> 0 0" | cct -d 10 [-I] EPSG:<operation>
# An NTv2 operation whose grid PROJ 9.1 finds only under proj-data's own name
# (CHENyx06_ETRS.gsb is CHENYX06_etrs.gsb) runs on that file:
#   echo "<lon> <lat> 0 0" | cct -d 10 [-I] +proj=hgridshift +grids=<file>
# with -I where the file runs the other way (ntf_r93.gsb for rgf93_ntf.gsb).
# An operation cct cannot run gives no row. Run in this folder:
#   /usr/bin/python3 make_geographic_wgs84_reference.py ../../../../data/epsg/EPSGGeodeticDataset.db \
#       --every-operation > geographic_wgs84_operations.txt
INSTALLED_BACKWARD = {"rgf93_ntf.gsb": ("ntf_r93.gsb", True)}


def installed_grid(name):
    if name.lower() in INSTALLED_BACKWARD:
        return INSTALLED_BACKWARD[name.lower()]
    import os
    for entry in os.listdir("/usr/share/proj"):
        if entry.lower() == name.lower():
            return entry, False
    return None, False


def greenwich_degrees(code):
    row = db.execute("select d.prime_meridian_code, (select x.uom_code from epsg_coordinateaxis x "
                     "where x.coord_sys_code = c.coord_sys_code and x.coord_axis_order = 1) "
                     "from epsg_coordinatereferencesystem c join epsg_datum d on d.datum_code = c.datum_code "
                     "where c.coord_ref_sys_code = ?", (code,)).fetchone()
    return row is not None and row[0] == 8901 and row[1] in (9102, 9122)


def every_operation():
    print("# O source operation lon lat -> lon' lat' (degrees, Greenwich): PROJ 9.1.1 cct, "
          "make_geographic_wgs84_reference.py --every-operation")
    sources = sorted(set(codes(JOINED)) | set(codes(OTHER_MERIDIAN)))
    rotation = dict(db.execute("select o.source_crs_code, o.target_crs_code from epsg_coordoperation o "
                               "where o.coord_op_method_code = 9601 and o.deprecated = 0").fetchall())
    jobs = []
    for code in sources:
        lon, lat, _ = centre(code)
        bases = {code, rotation.get(code, code)}
        rows = db.execute("select o.coord_op_code, o.source_crs_code, o.target_crs_code, o.coord_op_method_code "
                          "from epsg_coordoperation o where o.deprecated = 0 and o.coord_op_type in "
                          "('transformation', 'concatenated operation') and ((o.source_crs_code in (%s) and "
                          "o.target_crs_code in (4326, 4258)) or (o.target_crs_code in (%s) and "
                          "o.source_crs_code in (4326, 4258)))" % (",".join(map(str, bases)), ",".join(map(str, bases))))
        for operation, op_source, op_target, method in rows.fetchall():
            if not greenwich_degrees(op_source) or not greenwich_degrees(op_target):
                continue
            files = db.execute("select param_value_file_ref from epsg_coordoperationparamvalue where coord_op_code = ? "
                               "and param_value_file_ref <> ''", (operation,)).fetchall() if method == 9615 else []
            jobs.append((code, operation, op_source in bases, files[0][0].strip() if files else None, lon, lat))

    def one(job):
        code, operation, forward, grid, lon, lat = job
        out = run(["cct", "-d", "10"] + ([] if forward else ["-I"]) + ["EPSG:%d" % operation],
                  "%.10f %.10f 0 0\n" % (lat, lon)).stdout.split()
        moved = None
        if len(out) >= 2 and out[0] != "#" and "inf" not in out[0]:
            moved = (float(out[1]), float(out[0]))
        elif grid:
            name, backward = installed_grid(grid)
            if name:
                inverse = forward == backward
                out = run(["cct", "-d", "10"] + (["-I"] if inverse else []) + ["+proj=hgridshift", "+grids=" + name],
                          "%.10f %.10f 0 0\n" % (lon, lat)).stdout.split()
                if len(out) >= 2 and out[0] != "#" and "inf" not in out[0]:
                    moved = (float(out[0]), float(out[1]))
        if moved is None or abs(moved[0]) > 360 or abs(moved[1]) > 90:
            return None
        return "O\t%d\t%d\t%.10f %.10f\t%.10f %.10f" % (code, operation, lon, lat, moved[0], moved[1])

    with ThreadPoolExecutor(max_workers=4) as pool:
        for line in pool.map(one, jobs):
            if line:
                print(line)


if __name__ == "__main__":
    if "--every-operation" in sys.argv:
        every_operation()
    elif "--operations" in sys.argv:
        operations(sys.argv[sys.argv.index("--operations") + 1:])
    else:
        main()
