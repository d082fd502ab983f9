#!/usr/bin/env python3
"""Writes the tide setting streams the tests compare against.

Assembled field by field from the stream layout (little-endian; a string is
a uint32 length and its bytes; bool one byte), independently of the C++
writer. Run from this folder: python3 make_golden.py
"""
import struct


def i32(v): return struct.pack('<i', v)
def u32(v): return struct.pack('<I', v)
def f32(v): return struct.pack('<f', v)
def f64(v): return struct.pack('<d', v)
def b8(v): return struct.pack('<?', v)
def text(s): return u32(len(s)) + s.encode()


def strategy_base(name, ident): return i32(1) + text(name) + u32(ident)
def source_base(ident): return i32(1) + u32(ident)
def ids(values): return u32(len(values)) + b''.join(u32(v) for v in values)


files = {
    # gauge: id 7 "Gauge", option 3, value 1.5, timeout on at 120 s, sources 4 4 9
    'gauge_v2.bin': strategy_base('Gauge', 7) + i32(2) + i32(3) + f32(1.5) + b8(True) + f32(120.0) + ids([4, 4, 9]),
    # file strategy: id 2 "Files", defaults but option 1, no sources
    'file_v2.bin': strategy_base('Files', 2) + i32(2) + i32(1) + f32(0.0) + b8(False) + f32(300.0) + ids([]),
    # closest: id 3 "Closest", option 0, value -0.25, timeout off 60 s, option2 5, sources 1 2
    'closest_v2.bin': strategy_base('Closest', 3) + i32(2) + i32(0) + f32(-0.25) + b8(False) + f32(60.0) + u32(5) + ids([1, 2]),
    # computed: id 4 "Computed", option 2, value 0.5, value2 12, option2 3, timeout on 90 s, option3 7
    'computed_v1.bin': strategy_base('Computed', 4) + i32(1) + i32(2) + f32(0.5) + f32(12.0) + i32(3) + b8(True) + f32(90.0) + i32(7),
    'disabled_v1.bin': strategy_base('None', 5) + i32(1),
    'mwlm_v1.bin': strategy_base('MWLM', 6) + i32(1),
    # observation source: id 11, observation 5, clipping on -2.5..3.5, filtering on 4 0.75
    'source_observation_v2.bin': source_base(11) + i32(2) + u32(5)
        + i32(0) + b8(True) + f64(-2.5) + f64(3.5)
        + i32(2) + b8(True) + i32(4) + f64(0.75),
    # file source: id 12, node 8, path "tide/port.tid"
    'source_file_v1.bin': source_base(12) + i32(1) + u32(8) + text('tide/port.tid'),

    # Older layouts, read but never written.
    # closest v1: dropped float 9.5 and int32 77 after the value, three dropped
    # (bool, float) pairs after the timeout; option2 6, sources 3 3 1
    'closest_v1.bin': strategy_base('Old closest', 9) + i32(1) + i32(4) + f32(2.25) + f32(9.5) + i32(77)
        + b8(True) + f32(45.0) + b8(True) + f32(1.0) + b8(False) + f32(2.0) + b8(True) + f32(3.0)
        + u32(6) + ids([3, 3, 1]),
    'gauge_v1.bin': strategy_base('Old gauge', 10) + i32(1) + i32(1) + f32(0.5) + f32(-1.0) + i32(-1)
        + b8(False) + f32(30.0) + b8(False) + f32(0.0) + b8(False) + f32(0.0) + b8(False) + f32(0.0)
        + ids([8]),
    # observation source v1: only the observation id follows
    'source_observation_v1.bin': source_base(13) + i32(1) + u32(21),
    # computed with the retired third option -2
    'computed_option3_retired.bin': strategy_base('Computed', 4) + i32(1) + i32(-1) + f32(0.0) + f32(10.0) + i32(1)
        + b8(False) + f32(60.0) + i32(-2),
    # blocks with other version words than written: read all the same
    'source_observation_block_versions.bin': source_base(14) + i32(2) + u32(6)
        + i32(3) + b8(False) + f64(-1.0) + f64(1.0)
        + i32(0) + b8(True) + i32(1) + f64(0.5),
}

for name, data in files.items():
    with open(name, 'wb') as out:
        out.write(data)

# Seeds of the fuzz entry: a class selector byte, then the stream.
SELECTORS = [('gauge', 0), ('closest', 1), ('disabled', 2), ('file_v2', 3), ('computed', 4), ('mwlm', 5),
             ('source_observation', 6), ('source_file', 7)]
CORPUS = '../../../fuzz/corpus/tides_reader/'
for name, data in files.items():
    selector = next(v for k, v in SELECTORS if name.startswith(k))
    with open(CORPUS + name[:-4], 'wb') as out:
        out.write(bytes([selector]) + data)
