#!/usr/bin/env python3
"""Writes the project settings file fixtures byte by byte.

Run from this folder: python3 make_project_settings.py
The layout: a version byte; the texts with the archive's length prefix (one
byte below 255) and their cp1252 bytes; 32-bit little-endian integers; the
text buffers raw with all of their bytes; the range table as 35 entries of
288 bytes (int32, 4 pad, f64 min, f64 max, 260 characters, 4 pad).
"""
import struct


def text(s):
    b = s.encode("cp1252")
    assert len(b) < 255
    return bytes([len(b)]) + b


def buf(s, size):
    b = s.encode("cp1252")
    assert len(b) < size
    return b + bytes(size - len(b))


def ranges():
    out = b""
    for i in range(35):
        out += struct.pack("<i4xdd", i, -float(i), i * 1.5) + buf("range %d" % i, 260) + bytes(4)
    assert len(out) == 35 * 288
    return out


def settings(version, alt_root="/srv/hvl/shared", decimals=3, job="J-2024-17", stored_version=None,
             option_c=3, option_k=7, reserved=bytes(range(1, 17)), retired="old"):
    ints = dict(I=0, D=1, E=0, G=2, A=14, C=option_c, B=0, bearing=1, F=3, decimals=decimals,
                speed=22, H=2, L=-12, J=0)
    order = ["I", "D", "E", "G", "A", "C", "B", "bearing", "F", "decimals", "speed", "H", "L", "J"]
    out = bytes([version if stored_version is None else stored_version])
    out += text(alt_root) + text("second") + text(retired) + text("geodesy.gdb")
    out += struct.pack("<I", 0x0000A85B)
    out += text("Surveyor \u00e9")
    out += b"".join(struct.pack("<i", ints[k]) for k in order)
    out += buf("first", 260) + buf("third", 260) + buf("second", 260)
    out += ranges()
    out += buf("Multibeam", 260) + buf("Harbour entrance\r\nSecond line", 2048)
    if version >= 9:
        out += struct.pack("<i", option_k)
    if version >= 10:
        out += reserved
    if version >= 11:
        out += text(job)
    return out


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


for v in (8, 9, 10, 11):
    write("settings_v%d.kdt" % v, settings(v))
write("settings_v7.kdt", settings(8, stored_version=7))
write("settings_v12.kdt", settings(11, stored_version=12))
write("settings_decimals13.kdt", settings(11, decimals=13))
write("settings_truncated.kdt", settings(11)[:5000])
write("settings_windows_root.kdt", settings(11, alt_root="\\\\server\\share\\hvl"))
# What storing writes after loading the v11 and the v8 file: version 11, and
# option C as the object held it before the load (its default 1), and an empty
# retired text.
write("settings_v11_stored.kdt", settings(11, option_c=1, retired=""))
write("settings_v8_stored.kdt", settings(11, option_c=1, option_k=0, reserved=bytes(16), job="", retired=""))
