#!/usr/bin/env python3
"""Writes epsg_esri_datum_names.cpp: ESRI's names of EPSG geodetic datums
(the "D_" names that WKT1_ESRI texts carry, as PROJ's proj.db lists them,
alias_name rows of source 'ESRI') with the datum code, for the datums the
committed dataset holds. A name listed for two datums is left out, unless
only one of them is current in the dataset: it is that one's.

Run in this folder:
    /usr/bin/python3 make_esri_datum_names.py /usr/share/proj/proj.db ../../../data/epsg/EPSGGeodeticDataset.db
(proj.db of PROJ 9.1.1)."""
import sqlite3
import sys


def main():
    proj = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True)
    dataset = sqlite3.connect("file:%s?mode=ro" % sys.argv[2], uri=True)
    held = {code: deprecated for (code, deprecated) in
            dataset.execute("SELECT datum_code, deprecated FROM epsg_datum WHERE datum_type='geodetic'")}
    names = {}
    for name, code in proj.execute("SELECT alt_name, CAST(code AS INTEGER) FROM alias_name WHERE "
                                   "table_name='geodetic_datum' AND source='ESRI' AND auth_name='EPSG'"):
        names.setdefault(name, set()).add(code)
    # A name listed for a current datum and deprecated ones is the current one's
    # (D_Kerguelen_Island_1949: 6698, the deprecated 6631).
    for name, codes in names.items():
        current = {code for code in codes if held.get(code) == 0}
        if len(codes) > 1 and len(current) == 1:
            names[name] = current
    rows = sorted((name, codes.pop()) for name, codes in names.items()
                  if len(codes) == 1 and next(iter(codes)) in held and '"' not in name and "\\" not in name)
    with open("epsg_esri_datum_names.cpp", "w") as out:
        out.write("// ESRI's names of EPSG geodetic datums, as WKT1_ESRI texts write them.\n"
                  "// Made by make_esri_datum_names.py from PROJ 9.1.1's proj.db (ESRI aliases)\n"
                  "// for the datums of the committed dataset: do not edit by hand.\n"
                  "#include \"geo2/registry/epsg/epsg_registry_internal.h\"\n\n"
                  "#include <algorithm>\n#include <iterator>\n#include <string_view>\n\n"
                  "namespace Hvl::geo2::epsg_detail {\n\nnamespace {\n\n"
                  "struct esri_datum_row {\n    std::string_view name;\n    epsg_code datum;\n};\n\n"
                  "// In byte order of the names, for the binary search.\n"
                  "constexpr esri_datum_row esri_datums[] = {\n")
        for name, code in rows:
            out.write('    {"%s", %d},\n' % (name, code))
        out.write("};\n\n} // namespace\n\n"
                  "epsg_code esri_datum_code(std::string_view name)\n{\n"
                  "    const auto it = std::lower_bound(std::begin(esri_datums), std::end(esri_datums), name,\n"
                  "                                     [](const esri_datum_row& row, std::string_view key) "
                  "{ return row.name < key; });\n"
                  "    return it != std::end(esri_datums) && it->name == name ? it->datum : 0;\n}\n\n"
                  "} // namespace Hvl::geo2::epsg_detail\n")
    print(len(rows), "names", file=sys.stderr)


if __name__ == "__main__":
    main()
