#!/usr/bin/env python3
"""Writes object settings streams of versions 0 to 5 for the object list tests.

Assembled field by field from the stream layout (little-endian int32, float,
double; a version byte, an int32 count, then one entry per object), not by
the C++ writer. Run from this folder: python3 make_settings_streams.py

Every stream holds two entries: object 3, which the reading list has, and
object 99, which it lacks (its bytes are skipped; for versions 1 to 4 it
carries a computed tide definition that must leave nothing behind).
Object 3 of versions 1 to 3 carries a gauge definition on tide observation
5; of version 4 a computed one (its last three words only exist there).
"""
import struct


def i32(*v): return b''.join(struct.pack('<i', x) for x in v)
def u32(*v): return b''.join(struct.pack('<I', x) for x in v)
def f32(v): return struct.pack('<f', v)
def f64(v): return struct.pack('<d', v)
def u8(v): return struct.pack('<B', v)


def block(base): return i32(*range(base, base + 10))


def tide_head(kind, stations, path):
    # type, option, value, closest option; four station ids; four 261-byte paths
    paths = path.encode().ljust(261, b'\0') + b'\0' * (3 * 261)
    return i32(kind, 2) + f32(0.5) + i32(0) + u32(*stations) + paths


def old_entry(version, ident, kind, stations, path):
    e = i32(ident) + block(100) + block(200) + block(300)
    e += tide_head(kind, stations, path)
    e += i32(11, 12, 13)                 # words 212, 216, 220
    e += i32(0x7777) + f64(99.5)         # dropped int32 and double
    e += f64(2.25)                       # double 240
    if version >= 2:
        e += i32(1, 21)                  # words 248, 252
    if version >= 3:
        e += i32(31, 32, 33)             # words 256, 260, 264
        e += bytes(0x40 + i for i in range(40))
        e += i32(0x55, 0x56)             # dropped
        e += i32(4) + f32(1.5)           # word 316, float 320
        e += u8(1)                       # one byte into the word at 324
        e += f32(2.5)                    # float 328
        e += i32(61, 62, 63, 64, 65)     # dropped
        if version == 3:
            e += b'\xee' * (3 + 36)
        else:
            e += f32(7.5) + i32(3, 4)    # tide definition 1076..1087
            e += b'\xee' * (3 + 24)
    return e


def v5_entry(ident):
    e = i32(ident) + block(100) + block(200) + block(300) + block(400)
    e += i32(11, 12, 13)                 # words 212, 216, 220
    e += i32(0x7777) + f64(99.5)         # 224 and 232: not taken
    e += f64(2.25)                       # 240
    e += i32(1, 21, 31, 32, 33)          # 248 to 264
    e += bytes(0x40 + i for i in range(40))
    e += i32(0x55, 0x56)                 # 308, 312: not taken
    e += i32(4) + f32(1.5) + i32(1) + f32(2.5)
    e += i32(61, 62, 63, 64, 65)         # 332 to 348: not taken
    e += bytes(0xa0 + i for i in range(32))
    return e


def stream(version, entries):
    return u8(version) + i32(len(entries)) + b''.join(entries)


files = {'objects_v0.bin': stream(0, [i32(3, 7, 8, 9), i32(99, 7, 8, 9)]),
         'objects_v5.bin': stream(5, [v5_entry(3), v5_entry(99)])}
for v in (1, 2, 3, 4):
    own = old_entry(v, 3, -3 if v == 4 else 1, (5, 0, 0, 0), 'gauge.tid')
    other = old_entry(v, 99, -3, (0, 0, 0, 0), '')
    files['objects_v%d.bin' % v] = stream(v, [own, other])

sizes = {0: 16, 1: 1232, 2: 1240, 3: 1372, 4: 1372, 5: 332}
for name, data in files.items():
    v = data[0]
    assert len(data) == 5 + 2 * sizes[v], (name, len(data))
    with open(name, 'wb') as out:
        out.write(data)
