#!/usr/bin/env python3
"""Writes the fixture scripts of the EPSG registry tests from the committed
EPSG v9.6 dataset:

    python3 epsg_make_fixture.py ../../../../data/epsg/EPSGGeodeticDataset.db .

epsg_fixture_schema.sql: the dataset's own CREATE TABLE texts of the v9
tables the registry reads (columns in the dataset's order, no extra
indexes). epsg_fixture_data.sql: a few rows copied unchanged from the
dataset, in code order, and a few synthetic rows (codes from 97000 up,
marked "synthetic") for what the real dataset cannot show. The version
history is left empty on purpose.

Both scripts are read by the registry's own script runner, which ends a
statement where a trimmed line ends in ';': every statement is one line, and
line feeds and tabs inside texts are written as char(10) and char(9).
"""
import sqlite3
import sys

TABLES = [
    "epsg_area", "epsg_unitofmeasure", "epsg_ellipsoid", "epsg_primemeridian", "epsg_datum",
    "epsg_coordinatereferencesystem", "epsg_coordinatesystem", "epsg_coordoperation",
    "epsg_coordoperationmethod", "epsg_coordoperationparam", "epsg_coordoperationparamusage",
    "epsg_coordoperationparamvalue", "epsg_versionhistory",
]

# (table, key column, codes)
REAL_ROWS = [
    ("epsg_unitofmeasure", "uom_code", [9001, 9002, 9101, 9102, 9105, 9110, 9201]),
    ("epsg_ellipsoid", "ellipsoid_code", [7019, 7030]),
    ("epsg_primemeridian", "prime_meridian_code", [8901, 8903]),
    ("epsg_datum", "datum_code", [5109, 6326]),
    ("epsg_coordinatereferencesystem", "coord_ref_sys_code", [4326, 4978, 4979, 5709]),
    ("epsg_area", "area_code", [1094, 1245, 1262, 1412]),
]

# (table, key column, copied from, new code, column overrides, why)
SYNTHETIC_ROWS = [
    ("epsg_unitofmeasure", "uom_code", 9001, 99001,
     {"unit_of_meas_name": "synthetic zero divisor", "factor_b": 2.0, "factor_c": 0.0},
     "a unit whose factor_c is 0"),
    ("epsg_ellipsoid", "ellipsoid_code", 7030, 97001,
     {"ellipsoid_name": "Synthetic Sphere", "semi_major_axis": 6371000.0, "inv_flattening": None,
      "semi_minor_axis": 6371000.0, "ellipsoid_shape": 0},
     "a sphere with NULL inverse flattening"),
    ("epsg_ellipsoid", "ellipsoid_code", 7030, 97002,
     {"ellipsoid_name": "synthetic-sphere", "semi_major_axis": 6371000.0, "inv_flattening": None,
      "semi_minor_axis": 6371000.0, "ellipsoid_shape": 0},
     "the identifier form of 97001 again"),
    ("epsg_primemeridian", "prime_meridian_code", 8903, 98001,
     {"prime_meridian_name": "Synthetic Paris DMS", "greenwich_longitude": 2.2014025, "uom_code": 9110},
     "Paris in packed DMS"),
    ("epsg_area", "area_code", 1262, 99101,
     {"area_name": "Synthetic antimeridian", "area_west_bound_lon": 170.0, "area_east_bound_lon": -170.0,
      "area_south_bound_lat": -10.0, "area_north_bound_lat": 10.0},
     "an area from 170 to -170"),
    ("epsg_coordinatereferencesystem", "coord_ref_sys_code", 4326, 99201,
     {"coord_ref_sys_name": "Synthetic CRS"}, "a geographic 2D CRS name"),
    ("epsg_coordinatereferencesystem", "coord_ref_sys_code", 4326, 99202,
     {"coord_ref_sys_name": "synthetic-crs"}, "the identifier form of 99201 again"),
]

ATTRIBUTION = """/* Rows extracted from the EPSG Geodetic Parameter Dataset v9.6
   (2019-02-21), owned by IOGP, used under the EPSG Dataset terms of use
   (https://epsg.org/terms-of-use.html; the full text is in data/epsg/README.md).
   Rows marked synthetic are not EPSG data. Made by epsg_make_fixture.py */"""


def literal(value):
    if value is None:
        return "NULL"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value)
    text = "'" + value.replace("'", "''") + "'"
    return text.replace("\n", "'||char(10)||'").replace("\t", "'||char(9)||'")


def insert(table, columns, row):
    return "INSERT INTO %s (%s) VALUES (%s);" % (table, ",".join(columns), ",".join(literal(v) for v in row))


def write_real_rows(f, db, real_rows):
    """The rows of each (table, key column, codes), copied unchanged in code order."""
    for table, key, codes in real_rows:
        cursor = db.execute("SELECT * FROM %s WHERE %s IN (%s) ORDER BY %s" % (
            table, key, ",".join(str(c) for c in codes), key))
        columns = [d[0] for d in cursor.description]
        for row in cursor:
            f.write(insert(table, columns, row) + "\n")


def write_synthetic_rows(f, db, synthetic_rows):
    """Each (table, key column, copied from, new code, column overrides, why)."""
    for table, key, base, code, overrides, why in synthetic_rows:
        cursor = db.execute("SELECT * FROM %s WHERE %s=?" % (table, key), (base,))
        columns = [d[0] for d in cursor.description]
        row = dict(zip(columns, cursor.fetchone()))
        row[key] = code
        row.update(overrides)
        f.write("/* synthetic: %s */ %s\n" % (why, insert(table, columns, [row[c] for c in columns])))


def main():
    dataset, out = sys.argv[1], sys.argv[2]
    db = sqlite3.connect("file:%s?mode=ro" % dataset, uri=True)
    with open(out + "/epsg_fixture_schema.sql", "w", encoding="utf-8") as f:
        f.write("/* The v9 tables the EPSG registry reads, as the EPSG v9.6 dataset declares them. */\n")
        for table in TABLES:
            (sql,) = db.execute("SELECT sql FROM sqlite_master WHERE type='table' AND name=?", (table,)).fetchone()
            f.write(sql.rstrip() + ";\n")
    with open(out + "/epsg_fixture_data.sql", "w", encoding="utf-8") as f:
        f.write(ATTRIBUTION + "\n")
        write_real_rows(f, db, REAL_ROWS)
        write_synthetic_rows(f, db, SYNTHETIC_ROWS)


if __name__ == "__main__":
    main()
