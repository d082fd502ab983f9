#!/usr/bin/python3
# Makes grid_operation_reference.txt: every NTv2 transformation of the EPSG
# dataset whose grid proj-data installs (under the dataset's name, ignoring
# case, or as PROJ's grid_alternatives renames it: rgf93_ntf.gsb is
# ntf_r93.gsb, run backward), with a point inside the grid (the centre of the
# transformation's area of use), and cct's result at that point of every
# transformation of the dataset between the same two CRS, either way:
#   echo "<lat> <lon> 0 0" | cct -d 10 [-I] EPSG:<operation>
# and, for an NTv2 transformation PROJ 9.1 finds no grid for by the
# dataset's name, on proj-data's file:
#   echo "<lon> <lat> 0 0" | cct -d 10 [-I] +proj=hgridshift +grids=<file>
# Lines:
#   G<TAB>operation<TAB>source<TAB>target<TAB>file<TAB>lon lat<TAB>best
#     best 1 where the grid transformation is more accurate than every other
#     between the two CRS;
#   O<TAB>operation<TAB>source<TAB>target<TAB>lon lat<TAB>lon' lat'
#     the transformation run from source to target (its inverse where it
#     runs the other way). Degrees on Greenwich, longitude first;
#   W<TAB>operation<TAB>source<TAB>target
#     a transformation between one end and WGS 84 or ETRS89, where neither
#     end is taken for WGS 84.
# Run in this folder:
#   /usr/bin/python3 make_grid_operation_reference.py ../../../../data/epsg/EPSGGeodeticDataset.db \
#       > grid_operation_reference.txt
import os
import sqlite3
import subprocess
import sys

db = sqlite3.connect(sys.argv[1] if len(sys.argv) > 1 else "../../../../data/epsg/EPSGGeodeticDataset.db")
PROJ = "/usr/share/proj"
RENAMED = {"rgf93_ntf.gsb": ("ntf_r93.gsb", True)}


def installed(name):
    if name.lower() in RENAMED:
        return RENAMED[name.lower()]
    for entry in os.listdir(PROJ):
        if entry.lower() == name.lower():
            return entry, False
    return None, False


def run(args, stdin):
    out = subprocess.run(args, input=stdin, capture_output=True, text=True).stdout.split()
    if len(out) < 2 or out[0].startswith("#") or "inf" in out[0] or "inf" in out[1]:
        return None
    return float(out[0]), float(out[1])


def grid_of(operation):
    row = db.execute("select param_value_file_ref from epsg_coordoperationparamvalue where coord_op_code = ? "
                     "and param_value_file_ref <> ''", (operation,)).fetchone()
    return row[0].strip() if row else None


def moved(operation, forward, lon, lat):
    result = run(["cct", "-d", "10"] + ([] if forward else ["-I"]) + ["EPSG:%d" % operation],
                 "%.10f %.10f 0 0\n" % (lat, lon))
    if result:
        return result[1], result[0]
    grid = grid_of(operation)
    name, backward = installed(grid) if grid else (None, False)
    if not name:
        return None
    return run(["cct", "-d", "10"] + (["-I"] if forward == backward else []) + ["+proj=hgridshift", "+grids=" + name],
               "%.10f %.10f 0 0\n" % (lon, lat))


def main():
    print("# G operation source target file lon lat best; O operation source target lon lat -> lon' lat': "
          "PROJ 9.1.1 cct with proj-data's grids, make_grid_operation_reference.py")
    grids = db.execute("select o.coord_op_code, o.source_crs_code, o.target_crs_code, o.coord_op_accuracy, "
                       "a.area_west_bound_lon, a.area_east_bound_lon, a.area_south_bound_lat, a.area_north_bound_lat "
                       "from epsg_coordoperation o join epsg_area a on a.area_code = o.area_of_use_code "
                       "where o.deprecated = 0 and o.coord_op_method_code = 9615 order by o.coord_op_code").fetchall()
    for operation, source, target, accuracy, w, e, s, n in grids:
        grid = grid_of(operation)
        name, _ = installed(grid) if grid else (None, False)
        if not name:
            continue
        lon, lat = round((w + e) / 2.0, 6), round((s + n) / 2.0, 6)
        if moved(operation, True, lon, lat) is None:
            continue
        others = db.execute("select coord_op_code, source_crs_code = ?, coord_op_accuracy from epsg_coordoperation "
                            "where deprecated = 0 and coord_op_type = 'transformation' and ((source_crs_code = ? and "
                            "target_crs_code = ?) or (source_crs_code = ? and target_crs_code = ?))",
                            (source, source, target, target, source)).fetchall()
        best = all(code == operation or (other is not None and accuracy is not None and accuracy < other)
                   for code, _, other in others)
        # The library takes ETRS89 and the other WGS 84 equivalents (CHTRF95,
        # RGF93) for WGS 84: where one end is one, the transformations between
        # the other end and 4326 or 4258 too.
        equivalent = {4326, 4258, 4151, 4171, 4167}
        ends = {source: {source} | ({4326, 4258} if source in equivalent else set()),
                target: {target} | ({4326, 4258} if target in equivalent else set())}
        near = db.execute("select coord_op_code, source_crs_code, target_crs_code, coord_op_accuracy "
                          "from epsg_coordoperation where deprecated = 0 and coord_op_type = 'transformation' and "
                          "coord_op_method_code in (9603, 9606, 9607, 9615, 9636)").fetchall()
        seen = {code for code, _, _ in others}
        for code, op_source, op_target, other in near:
            if code in seen:
                continue
            if op_source in ends[source] and op_target in ends[target] and not {op_source, op_target} <= {4326, 4258}:
                others.append((code, 1, other))
            elif op_target in ends[source] and op_source in ends[target] and not {op_source, op_target} <= {4326, 4258}:
                others.append((code, 0, other))
        print("G\t%d\t%d\t%d\t%s\t%.6f %.6f\t%d" % (operation, source, target, name, lon, lat, 1 if best else 0))
        # Where neither end is, the route may join each end to WGS 84: those
        # transformations are named by W rows (two operations move the point).
        if source not in equivalent and target not in equivalent:
            for code, in db.execute("select coord_op_code from epsg_coordoperation where deprecated = 0 and "
                                    "coord_op_type = 'transformation' and ((source_crs_code in (?, ?) and "
                                    "target_crs_code in (4326, 4258)) or (target_crs_code in (?, ?) and "
                                    "source_crs_code in (4326, 4258))) order by coord_op_code",
                                    (source, target, source, target)).fetchall():
                print("W\t%d\t%d\t%d" % (code, source, target))
        for code, forward, _ in others:
            result = moved(code, bool(forward), lon, lat)
            if result:
                print("O\t%d\t%d\t%d\t%.6f %.6f\t%.10f %.10f" % (code, source, target, lon, lat, result[0], result[1]))


main()
