#!/usr/bin/env python3
"""Writes epsg_crs_fixture_data.sql, the rows of the fixture dataset of the CRS
text, transformation search and catalogue tests, from the committed EPSG
v9.6 dataset (the schema is epsg_fixture_schema.sql):

    python3 epsg_make_crs_fixture.py ../../../../../data/epsg/EPSGGeodeticDataset.db .

Real rows are copied unchanged; synthetic rows (marked so) copy a real row
and change what the comment says. Synthetic CRS codes lie below 32767, which
the catalogue export requires.
"""
import sys
import sqlite3

from epsg_make_fixture import insert, write_real_rows, write_synthetic_rows

REAL_ROWS = [
    ("epsg_unitofmeasure", "uom_code", [9001, 9101, 9102, 9104, 9105, 9110, 9201, 9202]),
    ("epsg_ellipsoid", "ellipsoid_code", [7004, 7030]),
    ("epsg_primemeridian", "prime_meridian_code", [8901]),
    ("epsg_datum", "datum_code", [5109, 6289, 6326]),
    ("epsg_coordinatesystem", "coord_sys_code", [4400, 6422, 6423, 6499]),
    ("epsg_coordinatereferencesystem", "coord_ref_sys_code", [4289, 4326, 4978, 4979, 5709, 7415, 28992]),
    ("epsg_area", "area_code", [1262, 1275, 2830]),
    ("epsg_coordoperation", "coord_op_code", [1112, 1672, 4833, 15934, 19914]),
    ("epsg_coordoperationmethod", "coord_op_method_code", [9603, 9606, 9607, 9809]),
    ("epsg_coordoperationparamvalue", "coord_op_code", [1112, 1672, 4833, 15934, 19914]),
]

CRS = "epsg_coordinatereferencesystem"
OP = "epsg_coordoperation"
SYNTHETIC_ROWS = [
    ("epsg_area", "area_code", 1275, 31901, {"area_name": "USA - Texas - SPCS83 - N"}, "a US state area"),
    ("epsg_area", "area_code", 1275, 31902, {"area_name": "USA - offshore Gulf of Mexico"}, "a US area, no state"),
    ("epsg_area", "area_code", 1275, 31903, {"area_name": "Brazil (offshore)"}, "an area name with a bracket"),
    ("epsg_datum", "datum_code", 5109, 31501, {"datum_name": "Synthetic chart datum", "datum_scope": "Hydrography"},
     "a vertical datum whose scope is Hydrography alone"),
    ("epsg_datum", "datum_code", 5109, 31502, {"datum_name": "Synthetic lower-case scope",
                                               "datum_scope": "hydrography"}, "the scope in lower case"),
    (CRS, "coord_ref_sys_code", 7415, 31001, {"coord_ref_sys_name": "Synthetic 3D compound",
                                              "cmpd_horizcrs_code": 4979, "area_of_use_code": 1262},
     "a compound CRS on a geographic 3D CRS"),
    (CRS, "coord_ref_sys_code", 7415, 31002, {"coord_ref_sys_name": "Synthetic compound without vertical",
                                              "cmpd_horizcrs_code": 4326, "cmpd_vertcrs_code": 31999,
                                              "area_of_use_code": 1262},
     "a compound CRS whose vertical CRS is missing"),
    (CRS, "coord_ref_sys_code", 28992, 31003, {"coord_ref_sys_name": "Synthetic unnamed method",
                                               "source_geogcrs_code": 4326, "projection_conv_code": 31301,
                                               "area_of_use_code": 31901},
     "a projected CRS whose method has no name"),
    (CRS, "coord_ref_sys_code", 28992, 31004, {"area_of_use_code": 31902}, "the name of 28992 again"),
    (CRS, "coord_ref_sys_code", 28992, 31005, {"coord_ref_sys_name": "Synthetic Krovak",
                                               "projection_conv_code": 31302, "area_of_use_code": 31903},
     "a projected CRS with an unsupported method"),
    (CRS, "coord_ref_sys_code", 28992, 31006, {"coord_ref_sys_name": "Synthetic Krovak",
                                               "area_of_use_code": 31901},
     "the name of 31005 on a supported method"),
    (CRS, "coord_ref_sys_code", 5709, 31007, {"coord_ref_sys_name": "Synthetic chart depth",
                                              "datum_code": 31501},
     "a vertical CRS on the hydrographic datum"),
    (CRS, "coord_ref_sys_code", 4326, 31008, {"coord_ref_sys_name": "Synthetic tie source",
                                              "area_of_use_code": 1275}, "a source of two equal transformations"),
    (CRS, "coord_ref_sys_code", 4326, 31009, {"coord_ref_sys_name": "Synthetic null accuracy source",
                                              "area_of_use_code": 1275},
     "a source of a transformation without accuracy"),
    (OP, "coord_op_code", 19914, 31301, {"coord_op_name": "Synthetic unnamed conversion",
                                         "coord_op_method_code": 31401}, "a conversion by a method of no table"),
    (OP, "coord_op_code", 19914, 31302, {"coord_op_name": "Synthetic Krovak conversion",
                                         "coord_op_method_code": 9819}, "a conversion by an unsupported method"),
    (OP, "coord_op_code", 1112, 31201, {"coord_op_name": "Synthetic tie A", "source_crs_code": 31008,
                                        "coord_tfm_version": "Syn-A", "coord_op_accuracy": 2.0,
                                        "area_of_use_code": 1262, "coord_op_method_code": 9603},
     "first of two equal candidates"),
    (OP, "coord_op_code", 1112, 31202, {"coord_op_name": "Synthetic tie B", "source_crs_code": 31008,
                                        "coord_tfm_version": "Syn-B", "coord_op_accuracy": 2.0,
                                        "area_of_use_code": 1262, "coord_op_method_code": 9603},
     "second of two equal candidates"),
    (OP, "coord_op_code", 1112, 31203, {"coord_op_name": "Synthetic no accuracy", "source_crs_code": 31009,
                                        "coord_tfm_version": "Syn-N", "coord_op_accuracy": None,
                                        "area_of_use_code": 1262, "coord_op_method_code": 9603},
     "a candidate without accuracy"),
    (OP, "coord_op_code", 1112, 31204, {"coord_op_name": "Synthetic 500 m", "source_crs_code": 31009,
                                        "coord_tfm_version": "Syn-500", "coord_op_accuracy": 500.0,
                                        "area_of_use_code": 1262, "coord_op_method_code": 9603},
     "a candidate of 500 m"),
]

ATTRIBUTION = """/* Rows extracted from the EPSG Geodetic Parameter Dataset v9.6
   (2019-02-21), owned by IOGP, used under the EPSG Dataset terms of use
   (https://epsg.org/terms-of-use.html; the full text is in data/epsg/README.md).
   Rows marked synthetic are not EPSG data. Made by epsg_make_crs_fixture.py */"""


def main():
    dataset, out = sys.argv[1], sys.argv[2]
    db = sqlite3.connect("file:%s?mode=ro" % dataset, uri=True)
    with open(out + "/epsg_crs_fixture_data.sql", "w", encoding="utf-8") as f:
        f.write(ATTRIBUTION + "\n")
        write_real_rows(f, db, REAL_ROWS)
        cursor = db.execute("SELECT * FROM epsg_coordoperationparam WHERE parameter_code IN (SELECT parameter_code "
                            "FROM epsg_coordoperationparamvalue WHERE coord_op_code IN (1112,1672,19914)) "
                            "ORDER BY parameter_code")
        columns = [d[0] for d in cursor.description]
        for row in cursor:
            f.write(insert("epsg_coordoperationparam", columns, row) + "\n")
        write_synthetic_rows(f, db, SYNTHETIC_ROWS)

if __name__ == "__main__":
    main()
