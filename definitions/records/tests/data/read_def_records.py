#!/usr/bin/env python3
"""Independent reader of the four definition records.

Usage: read_def_records.py <file>

The file holds one system record (776 bytes), one object record (384), one
node record (128) and one observation record (240), back to back, as the
settings buffer and the project database carry them. Offsets and widths are
taken from the record format tables, not from the C++ structures. Prints one
"record.field=value" line per field; floats with repr() of the float32 or
float64 value, texts up to their first zero byte.
"""
import struct
import sys

SYS = [  # (offset, format, name)
    (0, "<I", "size"), (4, "<B", "version"), (5, "<B", "subversion"),
    (8, "<4B", "ipv4"), (8, "<i", "baud"), (12, "<i", "bytesize"),
    (16, "<i", "stopbits"), (20, "<i", "parity"), (24, "<i", "port"),
    (28, "<i", "type"), (32, "<i", "device"), (36, "<i", "p36"),
    (40, "<f", "interval"), (44, "<f", "p44"), (48, "<i", "p48"),
    (52, "<i", "p52"), (56, "<i", "eventchar"), (60, "<i", "p60"),
    (64, "<i", "id"), (68, "<i", "key1"), (72, "<i", "key2"), (76, "<i", "key3"),
    (80, "76s", "name"), (156, "261s", "path1"), (417, "261s", "path2"),
    (680, "<4i", "extra"), (696, "<B", "flags"),
]
OBJ = [
    (0, "<I", "size"), (4, "<B", "version"), (6, "<B", "set6"), (7, "<B", "set7"),
    (8, "<i", "id"), (12, "36s", "name"), (48, "<i", "refnode"),
    (52, "<10i", "params1"), (92, "<10i", "params2"), (132, "<10i", "params3"),
    (172, "<10i", "tide"), (212, "<i", "squat"), (216, "<3i", "s216"),
    (228, "<i", "r228"), (232, "<d", "refvalue"), (240, "<d", "value"),
    (248, "<i", "number"), (252, "<i", "s252"), (256, "<i", "refstate"),
    (260, "<i", "s260"), (264, "<i", "s264"), (268, "40s", "bytes268"),
    (308, "<i", "type"), (312, "<i", "count"), (316, "<i", "env"),
    (320, "<f", "pressure"), (324, "<i", "envswitch"), (328, "<f", "env328"),
    (332, "<5i", "s332"),
]
NODE = [
    (0, "<i", "id"), (4, "<i", "number"), (8, "<i", "sat"), (12, "61s", "name"),
    (73, "<B", "unitsset"), (74, "<B", "unittype"), (75, "<B", "kind"),
    (76, "<i", "type"), (80, "<i", "obj"), (84, "<i", "s84"),
    (88, "<d", "x"), (96, "<d", "y"), (104, "<d", "z"), (112, "<3f", "values"),
]
OBS = [
    (0, "<i", "id"), (4, "<i", "link"), (8, "<i", "sys"), (12, "61s", "name"),
    (73, "<B", "mark"), (74, "<B", "s74"), (75, "<B", "s75"),
    (76, "<i", "from"), (80, "<i", "to"), (84, "<i", "type"), (88, "<i", "unit"),
    (92, "<i", "s92"), (96, "<i", "assoc"), (104, "<d", "value"),
    (112, "<d", "ratioa"), (120, "<d", "ratiob"), (128, "<d", "c1"),
    (136, "<d", "c2"), (144, "<d", "scale"), (152, "<d", "quad"),
    (160, "<f", "valuea"), (164, "<f", "v164"), (168, "11s", "label1"),
    (179, "11s", "label2"), (190, "14s", "label3"), (204, "<f", "valueb"),
]


def show(prefix, data, fields):
    for offset, fmt, name in fields:
        values = struct.unpack_from(fmt, data, offset)
        if fmt.endswith("s"):
            text = values[0].split(b"\0", 1)[0].decode("latin-1")
            out = text
        else:
            out = ",".join(repr(v) for v in values)
        print("%s.%s=%s" % (prefix, name, out))


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if len(data) != 776 + 384 + 128 + 240:
        print("bad size %d" % len(data))
        return 1
    show("sys", data[0:776], SYS)
    show("obj", data[776:1160], OBJ)
    show("node", data[1160:1288], NODE)
    show("obs", data[1288:1528], OBS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
