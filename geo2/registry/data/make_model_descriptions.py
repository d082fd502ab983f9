#!/usr/bin/env python3
"""Writes the shipped geoid and shift model descriptions of geo2/registry/data and the
predefined definitions of Setup/predefined_info.wkt.

Every name, code and constant comes from the EPSG dataset of data/epsg (read
only); the grid file names from the column old_proj_grid_name of the table
grid_alternatives of Debian's proj.db (the names under which proj-data ships
EPSG's grids). Run from the repository root:

    python3 geo2/registry/data/make_model_descriptions.py \
        [--epsg data/epsg/EPSGGeodeticDataset.db] [--proj-db /usr/share/proj/proj.db] \
        [--out geo2/registry/data]
"""
import argparse
import os
import sqlite3

# The maker's ids: geoid models 2-998 outside 100-199 and 900, shift models
# outside the built-in shift table (0, 1, 51-55, 58-61, 100, 101, 157-159,
# 201), 8901-8920 and 259.
GEOID_MODELS = [
    # (EPSG transformation, maker id, model name, reference year, file format, file)
    (10084, 501, "EGM96 (World)", 1996, "GTX", "Geoid/EGM96_World.wkt"),
]
SHIFT_MODELS = [
    (15948, 3001, "Shift/DHDN_ETRS89_BETA2007.wkt"),
    (1568, 3002, "Shift/NZGD49_NZGD2000_nzgd2kgrid0005.wkt"),
]

# The predefined definitions: (code, CRS code, transformation code, shift model
# id, geoid model id); CRS code 0 gives the CRS inline (the GEOGCS of 4326).
PREDEFINED = [
    (1, 32631, 0, 0, 0),      # a CRS by code alone
    (2, 4326, 0, 0, 501),     # with the shipped EGM96 model
    (3, 31467, 15948, 0, 0),  # with an EPSG transformation
    (4, 31467, 0, 3001, 0),   # with the shipped BETA2007 model
    (5, 0, 0, 0, 0),          # with an inline CRS text
]

METRE = 'UNIT["meter",1,AUTHORITY["EPSG","9001"]]'
DEGREE = 'UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]]'


def number(value):
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def authority(code):
    return 'AUTHORITY["EPSG","%d"]' % code


def one(db, sql, *args):
    rows = db.execute(sql, args).fetchall()
    if len(rows) != 1:
        raise SystemExit("expected one row for %s %s, got %d" % (sql, args, len(rows)))
    return rows[0]


def operation(db, code):
    return one(db, "SELECT coord_op_name, coord_op_method_code, source_crs_code, target_crs_code, "
               "coord_op_accuracy FROM epsg_coordoperation WHERE coord_op_code = ?", code)


def grid_file(db, proj, code):
    (epsg_name,) = one(db, "SELECT param_value_file_ref FROM epsg_coordoperationparamvalue "
                       "WHERE coord_op_code = ? AND param_value_file_ref <> ''", code)
    (file,) = one(proj, "SELECT old_proj_grid_name FROM grid_alternatives WHERE original_grid_name = ?",
                  epsg_name)
    return file


def geogcs(db, code):
    """The GEOGCS of a geographic 2D CRS (a 3D CRS gives its 2D CRS's)."""
    name, kind, datum = one(db, "SELECT coord_ref_sys_name, coord_ref_sys_kind, datum_code "
                            "FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = ?", code)
    if kind == "geographic 3D":
        (code,) = one(db, "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem "
                      "WHERE source_geogcrs_code = ? AND coord_ref_sys_kind = 'geographic 2D'", code)
        return geogcs(db, code)
    datum_name, ellipsoid, meridian = one(db, "SELECT datum_name, ellipsoid_code, prime_meridian_code "
                                          "FROM epsg_datum WHERE datum_code = ?", datum)
    e_name, a, inverse_f = one(db, "SELECT ellipsoid_name, semi_major_axis, inv_flattening FROM epsg_ellipsoid "
                               "WHERE ellipsoid_code = ?", ellipsoid)
    pm_name, longitude = one(db, "SELECT prime_meridian_name, greenwich_longitude FROM epsg_primemeridian "
                             "WHERE prime_meridian_code = ?", meridian)
    return code, name, (
        'GEOGCS["%s",DATUM["%s",SPHEROID["%s",%s,%s,%s],%s],PRIMEM["%s",%s,%s],%s,%s]'
        % (name, datum_name.replace(" ", "_"), e_name, number(a), number(inverse_f), authority(ellipsoid),
           authority(datum), pm_name, number(longitude), authority(meridian), DEGREE, authority(code)))


def vert_cs(db, code):
    name, datum = one(db, "SELECT coord_ref_sys_name, datum_code FROM epsg_coordinatereferencesystem "
                      "WHERE coord_ref_sys_code = ?", code)
    (datum_name,) = one(db, "SELECT datum_name FROM epsg_datum WHERE datum_code = ?", datum)
    return ('VERT_CS["%s",VERT_DATUM["%s",2005,%s],%s,AXIS["Gravity-related height",UP],%s]'
            % (name, datum_name, authority(datum), METRE, authority(code)))


def geoid_text(db, proj, code, model_id, model_name, year, file_format):
    name, method, source, target, accuracy = operation(db, code)
    _, _, horizontal = geogcs(db, source)
    parameters = [
        'PARAMETER["geoid_model_name","%s"]' % model_name,
        'PARAMETER["geoid_model_file","%s"]' % grid_file(db, proj, code),
        'PARAMETER["file_format","%s"]' % file_format,
        'PARAMETER["file_type","binary"]',
        'PARAMETER["file_unit",%s]' % DEGREE,
        'PARAMETER["interpolation_method","bilinear"]',
        'PARAMETER["transformation_accuracy",%s,%s]' % (number(accuracy), METRE),
        'PARAMETER["reference_year",%d]' % year,
        METRE,
        authority(method),
    ]
    return 'TRANSFORM["%s",PARAM_MT["Geoid_Height_Model",%s],%s,%s,%s,AUTHORITY["HVL","%d"]]' % (
        name, ",".join(parameters), horizontal, vert_cs(db, target), authority(code), model_id)


def shift_text(db, proj, code, model_id):
    name, method, source, target, accuracy = operation(db, code)
    # As the library's writer writes an NTv2 grid transformation.
    param_mt = ('PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file","%s"],'
                'PARAMETER["transformation_accuracy",%s,%s],%s]'
                % (grid_file(db, proj, code), number(accuracy), METRE, authority(method)))
    return 'TRANSFORM["%s",%s,%s,%s,%s,AUTHORITY["HVL","%d"]]' % (
        name, geogcs(db, source)[2], param_mt, geogcs(db, target)[2], authority(code), model_id)


def crs_name(db, code):
    (name,) = one(db, "SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem "
                  "WHERE coord_ref_sys_code = ?", code)
    return name


def predefined_text(db):
    """Lines of fields separated by '|': code, CRS code, 0, transformation code, name,
    CRS text, shift model id, geoid model id. A run of separators counts as one, so a
    CRS given by code carries the placeholder "-" as its text."""
    lines = ["# Predefined definitions: code|crs code|0|transformation code|name|crs wkt|"
             "shift model id|geoid model id",
             "# Written by geo2/registry/data/make_model_descriptions.py from the EPSG dataset.",
             ""]
    for code, crs, transformation, shift, geoid in PREDEFINED:
        if crs:
            name, text = crs_name(db, crs), "-"
        else:
            _, name, text = geogcs(db, 4326)
            name += " (inline)"
        if transformation:
            name += " / " + operation(db, transformation)[0]
        elif shift:
            name += " / model %d" % shift
        elif geoid:
            name += " + model %d" % geoid
        lines.append("%d|%d|0|%d|%s|%s|%d|%d" % (code, crs, transformation, name, text, shift, geoid))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--epsg", default="data/epsg/EPSGGeodeticDataset.db")
    parser.add_argument("--proj-db", default="/usr/share/proj/proj.db")
    parser.add_argument("--out", default="geo2/registry/data")
    args = parser.parse_args()
    db = sqlite3.connect("file:%s?mode=ro" % args.epsg, uri=True)
    proj = sqlite3.connect("file:%s?mode=ro" % args.proj_db, uri=True)
    texts = [(path, geoid_text(db, proj, code, model_id, model_name, year, fmt))
             for code, model_id, model_name, year, fmt, path in GEOID_MODELS]
    texts += [(path, shift_text(db, proj, code, model_id)) for code, model_id, path in SHIFT_MODELS]
    texts.append(("Setup/predefined_info.wkt", predefined_text(db)))
    for path, text in texts:
        full = os.path.join(args.out, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", newline="\n") as out:
            out.write(text + "\n")
        print(full)


if __name__ == "__main__":
    main()
