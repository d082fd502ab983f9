# Prints what python3-pefile reads from each file's version resource, one
# "file|what|value" line each: "table|<translation>|<key>" for strings
# (cp1252), "fixed|product" for the fixed product version.
import sys
import pefile

for path in sys.argv[1:]:
    pe = pefile.PE(path)
    for info in getattr(pe, "FileInfo", []) or []:
        for entry in info:
            if entry.Key != b"StringFileInfo":
                continue
            for table in entry.StringTable:
                for key, value in table.entries.items():
                    print("%s|table|%s|%s|%s" % (path, table.LangID.decode().upper(), key.decode(),
                                                 value.decode("utf-8").encode("cp1252").hex()))
    if hasattr(pe, "VS_FIXEDFILEINFO"):
        fixed = pe.VS_FIXEDFILEINFO[0]
        print("%s|fixed|product|%d.%d.%d.%d" % (path, fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
                                                fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF))
