#!/usr/bin/env python3
"""Writes the session archive streams used by test_session.cpp.

Each stream is assembled field by field with struct from the session's stream
layout (little-endian; MFC string prefix; CTime as int64 seconds), independent
of the C++ writer. Run from this folder: python3 make_streams.py
"""
import struct


def i32(v):
    return struct.pack('<i', v)


def u32(v):
    return struct.pack('<I', v)


def cstr(s):
    b = s.encode('cp1252')
    assert len(b) < 255
    return struct.pack('<B', len(b)) + b


def tail(version, psn, uc):
    out = b''
    if version >= 6:
        out += i32(psn)
    if version == 7:
        out += i32(uc) + i32(0) + i32(0) + i32(0)
    return out


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


# Mask 0: version, mask and the tail of the version.
for v in (5, 6, 7):
    write('v%d_mask0.bin' % v, i32(v) + u32(0) + tail(v, 5, 42))
# Versions the session does not know.
write('v4_mask0.bin', i32(4) + u32(0) + i32(5))
write('v8_mask0.bin', i32(8) + u32(0) + tail(7, 5, 42))


def lines_group(selection_count=None, terrain_entries=1, main_records=1):
    g = i32(0)                                   # no survey lines
    entry = i32(3) + b'A' * 256 + i32(17)        # file name without terminator
    g += i32(1 if selection_count is None else selection_count) + entry
    g += i32(1) + cstr('/proj/a.zmt') + struct.pack('<q', 1700000000)
    g += struct.pack('<H', 2) + cstr('/proj/old1.zmt') + cstr('/proj/old2.zmt')
    rec = (i32(1) + b'/proj/a.zmt'.ljust(256, b'\0') + i32(17) + b'L' * 16 + i32(1)
           + struct.pack('<f', -12.5) + i32(7) + i32(8) + i32(9) + b'\0' * 4 + struct.pack('<d', 2.25))
    assert len(rec) == 312
    g += i32(main_records) + rec * main_records
    g += i32(250)                                # MaxWingLineOffset
    g += i32(0)                                  # no main-line geometries
    terrain = (i32(1) + i32(3) + cstr('/dtm/sea.dtm') + cstr('Sea bed') + i32(2) + i32(5)
               + struct.pack('<d', 1.5))
    g += i32(terrain_entries) + terrain * terrain_entries
    return g


# Mask 1 with raw records whose texts run to the field end.
write('v7_lines.bin', i32(7) + u32(1) + lines_group(main_records=12) + tail(7, 4, 9))
# The same with eleven terrain entries: one more than the session holds.
write('v7_terrain11.bin', i32(7) + u32(1) + lines_group(terrain_entries=11) + tail(7, 4, 9))
# A selection count far beyond what the stream holds.
write('v7_hugecount.bin', i32(7) + u32(1) + lines_group(selection_count=0x7FFFFFFF) + tail(7, 4, 9))
