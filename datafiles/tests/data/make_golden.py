#!/usr/bin/env python3
"""Golden rdk records, written from the record layouts with struct alone.

Run from this folder:  python3 make_golden.py
It rewrites the *.bin files here and the fuzz corpus of ../../fuzz/corpus.
Every record is little-endian with no padding.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, '..', '..', 'fuzz', 'corpus')

records = {}   # file name -> (bytes, fuzz entry)


def put(name, data, entry):
    records[name] = (data, entry)


# --- CFootPrint -----------------------------------------------------------
# version, beam, raw x y z, corrected x y z, flags [, tag [, aux1..3, aux4]]
def footprint(version, beam, raw, cor, flags, tag=0, aux=(0, 0, 0, 0)):
    b = struct.pack('<BH3h3hI', version, beam, *raw, *cor, flags)
    if version >= 2:
        b += struct.pack('<B', tag)
    if version >= 4:
        b += struct.pack('<HHHI', *aux)
    return b


FP = dict(beam=0x1234, raw=(150, -20, 3), cor=(-32768, 32767, 1), flags=0x00840000)
put('footprint_v1.bin', footprint(1, **FP), 'footprint_reader')
put('footprint_v2.bin', footprint(2, **FP, tag=0xAB), 'footprint_reader')
put('footprint_v3.bin', footprint(3, **FP, tag=0xAB), 'footprint_reader')
put('footprint_v4.bin', footprint(4, **FP, tag=0xAB, aux=(1, 0xFFFF, 3, 0xDEADBEEF)), 'footprint_reader')

# --- FootPrintInfo::Container ---------------------------------------------
# byte 1, then nested DWORD counts and keys, pairs as WORD value, BYTE mark.
def container(tree):
    b = struct.pack('<BI', 1, len(tree))
    for k1, l2 in tree:
        b += struct.pack('<iI', k1, len(l2))
        for k2, l3 in l2:
            b += struct.pack('<iI', k2, len(l3))
            for k3, l4 in l3:
                b += struct.pack('<iI', k3, len(l4))
                for k4, pairs in l4:
                    b += struct.pack('<II', k4, len(pairs))
                    for v, m in pairs:
                        b += struct.pack('<HB', v, m)
    return b


put('sourceinfo_empty.bin', container([]), 'sourceinfo_reader')
put('sourceinfo_one.bin', container([(-1, [(7, [(-2, [(4000000000, [(513, 9)])])])])]), 'sourceinfo_reader')
TWO = [(-1, [(-5, [(-7, [(1, [(1, 2), (3, 4)]), (4000000000, [(5, 6), (7, 8)])]),
                   (8, [(2, [(9, 10), (11, 12)]), (3, [(13, 14), (15, 16)])])]),
             (6, [(0, [(0, [(17, 18), (19, 20)]), (1, [(21, 22), (23, 24)])]),
                  (1, [(0, [(25, 26), (27, 28)]), (1, [(29, 30), (31, 32)])])])]),
       (2, [(0, [(0, [(0, [(33, 34), (35, 36)]), (1, [(37, 38), (39, 40)])]),
                 (1, [(0, [(41, 42), (43, 44)]), (1, [(45, 46), (47, 48)])])]),
            (1, [(0, [(0, [(49, 50), (51, 52)]), (1, [(53, 54), (55, 56)])]),
                 (1, [(0, [(57, 58), (59, 60)]), (1, [(61, 62), (63, 64)])])])])]
put('sourceinfo_two.bin', container(TWO), 'sourceinfo_reader')

# --- CRDKNodeData -----------------------------------------------------------
# version, time, raw, corrected, shift (3 x int32 each), vertical offset,
# heading, aux2, aux1, aux3 (floats in that order), flags [, status [, aux]]
def nodedata(version, time, raw, cor, shift, voff, heading, aux1, aux2, aux3, flags, status, auxval):
    b = struct.pack('<Bd3i3i3ih4fI', version, time, *raw, *cor, *shift, voff,
                    heading, aux2, aux1, aux3, flags)
    if version >= 2:
        b += struct.pack('<I', status)
    if version >= 3:
        b += struct.pack('<I', auxval)
    return b


ND = dict(time=4.5e9 + 0.25, raw=(123456, -7890, -1500), cor=(123460, -7880, -1490),
          shift=(4, 10, 10), voff=-250, heading=359.5, aux1=1.5, aux2=-2.25, aux3=1e-3,
          flags=0x00040000, status=0x10000000, auxval=0xCAFEF00D)
for v in (1, 2, 3):
    put('nodedata_v%d.bin' % v, nodedata(v, **ND), 'nodedata_reader')

# --- CPointData / CTransducerData -------------------------------------------
def hvltime(day, seconds, version=1):
    return struct.pack('<iid', version, day, seconds)


PD_TIME = (59000, 3600.5)     # total seconds 59000 * 86400 + 3600.5
put('pointdata_v2.bin', struct.pack('<BdBBH3i3ihI', 2, 59000 * 86400 + 3600.5, 3, 7, 0xBEEF,
                                    123, -123, 100000, 5, 6, 7, -42, 0x00070000), 'pointdata_reader')
put('pointdata_v1.bin', struct.pack('<B3s', 1, b'\x01\x02\x03') + hvltime(*PD_TIME)
    + struct.pack('<iii', 0x103, 10300, 0x1BEEF)
    + struct.pack('<3d', 1.239, -1.239, 1000.0)
    + struct.pack('<3d', 2.5, -2.5, 0.009)
    + struct.pack('<3d', 111.0, 222.0, -0.429)
    + struct.pack('<I', 0x00030000), 'pointdata_reader')
put('pointdata_v1_badtime.bin', struct.pack('<B3s', 1, b'\0\0\0') + hvltime(1, 0.0, version=2)
    + bytes(108 - 20), 'pointdata_reader')
put('transducerdata_v2.bin', struct.pack('<BdBB3i', 2, 59000 * 86400 + 3600.5, 3, 7, 1, -2, 3),
    'pointdata_reader')
put('transducerdata_v1.bin', struct.pack('<B3s', 1, b'\0\0\0') + hvltime(*PD_TIME)
    + struct.pack('<ii', 0x203, 10007) + struct.pack('<3d', 1.239, -1.239, 12.0), 'pointdata_reader')

# --- CPing ------------------------------------------------------------------
# v5: version, time, raw, corrected, shift, vertical offset (int16), flags,
# ping number, aux words, aux floats, DWORD offset count [, WORD count and
# 10-byte offsets], source info, 16-byte block, DWORD footprint count, footprints.
AUXBLOCK = bytes(range(0x40, 0x50))


def ping(version, offsets=(), info=container([]), footprints=()):
    raw, cor, shift = (123456, -7890, -1500), (123460, -7880, -1490), (4, 10, 10)
    b = struct.pack('<Bd3i3i', version, 4.5e9 + 0.5, *raw, *cor)
    if version >= 2:
        b += struct.pack('<3i', *shift)
    b += struct.pack('<hI', -25, 0x00001000)
    if version >= 3:
        b += struct.pack('<I', 70001)
    if version >= 5:
        b += struct.pack('<HHff', 11, 12, 1.5, -0.25)
        b += struct.pack('<I', len(offsets))
        if offsets:
            b += struct.pack('<H', len(offsets))
            for o in offsets:
                b += struct.pack('<3hHH', *o)
        b += info
    if version >= 4:
        b += AUXBLOCK
    b += struct.pack('<I', len(footprints))
    for f in footprints:
        b += f
    return b


PING_FEET = [footprint(4, 10, (100, 0, -500), (110, 0, -510), 0x00040000),
             footprint(4, 11, (-300, 20, -480), (-310, 20, -490), 0x00040000),
             footprint(4, 12, (250, -20, -520), (260, -20, -530), 0x00010000)]
for v in (1, 2, 3, 4):
    put('ping_v%d.bin' % v, ping(v, footprints=PING_FEET[:2]), 'ping_reader')
put('ping_v5_empty.bin', ping(5), 'ping_reader')
put('ping_v5_full.bin', ping(5, offsets=[(1, 2, 3, 4, 5), (-100, 0, 7, 0, 0), (32767, -32768, 0, 0xFFFF, 1)],
                             info=container([(3, [(4, [(5, [(6, [(700, 8)])])])])]),
                             footprints=PING_FEET), 'ping_reader')
# Damaged: two beam origin offsets for three footprints, the third footprint
# with no origin; and three offsets for two footprints, which is sound.
PING_FEWER_ORIGINS = ping(5, offsets=[(1, 2, 3, 4, 5), (-100, 0, 7, 0, 0)], footprints=PING_FEET)
put('ping_v5_fewer_origins.bin', PING_FEWER_ORIGINS, 'ping_reader')
put('ping_v5_spare_origins.bin', ping(5, offsets=[(1, 2, 3, 4, 5), (-100, 0, 7, 0, 0), (5, 5, 5, 0, 0)],
                                      footprints=PING_FEET[:2]), 'ping_reader')

# --- CTransducer -------------------------------------------------------------
# v5: version, system, transducer, node (32-bit), triple 1 and 2 (three
# doubles each, stored order), float, ping count, pings. v1 to v4 take the
# ids as bytes; v2 adds triple 1, v3 both triples, v4 the node before them.
T1, T2 = (2.0, 1.0, 3.0), (-5.5, 0.25, 1e10)


def transducer(version, pings):
    if version == 5:
        b = struct.pack('<BIII', 5, 0x01020304, 9, 77) + struct.pack('<6df', *T1, *T2, 0.5)
    else:
        b = struct.pack('<BBB', version, 0xFE, 9)
        if version == 4:
            b += struct.pack('<I', 77)
        if version >= 2:
            b += struct.pack('<3d', *T1)
        if version >= 3:
            b += struct.pack('<3d', *T2)
    return b + struct.pack('<I', len(pings)) + b''.join(pings)


HEADS = {1: 7, 2: 31, 3: 55, 4: 59, 5: 69}
for v in (1, 2, 3, 4):
    put('transducer_v%d.bin' % v, transducer(v, [ping(v, footprints=PING_FEET[:2])] * 2), 'transducer_reader')
    assert len(transducer(v, [])) == HEADS[v]
put('transducer_v5.bin', transducer(5, [ping(5), ping(5, footprints=PING_FEET)]), 'transducer_reader')
assert len(transducer(5, [])) == HEADS[5]

# --- CSystem ------------------------------------------------------------------
# 32-bit version, name (length-prefixed text), id, [type], [v3: one int32],
# [v5+: 136-byte block], [v4+: value list as WORD count and doubles].
def text(t):
    b = t.encode('cp1252')
    if len(b) < 255:
        return struct.pack('<B', len(b)) + b
    if len(b) < 0xFFFE:
        return struct.pack('<BH', 0xFF, len(b)) + b
    return struct.pack('<BHI', 0xFF, 0xFFFF, len(b)) + b


def values(vs):
    return struct.pack('<H', len(vs)) + b''.join(struct.pack('<d', v) for v in vs)


BLOCK = bytes((i * 7) & 0xFF for i in range(136))


def system(version, name='Echo', ident=3, stype=2, v3=7, vals=(1.5, -2.0), block=BLOCK):
    b = struct.pack('<i', version) + text(name) + struct.pack('<i', ident)
    if version >= 2:
        b += struct.pack('<i', stype)
    if version == 3:
        b += struct.pack('<i', v3)
    if version >= 5:
        b += block
    if version >= 4:
        b += values(vals)
    return b


for v in range(1, 7):
    put('system_v%d.bin' % v, system(v), 'system_reader')
put('system_fresh.bin', system(6, name='', ident=0, stype=0, vals=(), block=bytes(136)), 'system_reader')


# --- CGeodetic ----------------------------------------------------------------
# 32-bit version, two names, two doubles, [v2: unit factor, unit name],
# integer, WORD count and doubles.
def geodetic(version, n1='WGS 84', n2='UTM 32', p1=6378137.0, p2=298.257223563, ival=32,
             factor=0.3048, unit='Feet', params=(1.0, -2.0, 0.5)):
    b = struct.pack('<i', version) + text(n1) + text(n2) + struct.pack('<dd', p1, p2)
    if version >= 2:
        b += struct.pack('<d', factor) + text(unit)
    return b + struct.pack('<i', ival) + values(params)


put('geodetic_v1.bin', geodetic(1), 'geodetic_reader')
put('geodetic_v2.bin', geodetic(2), 'geodetic_reader')
put('geodetic_fresh.bin', geodetic(2, '', '', 0.0, 0.0, 0, 1.0, 'Meters', (0.0,) * 8), 'geodetic_reader')
put('geodetic_reset.bin', geodetic(2, '', '', 0.0, 0.0, 0, 1.0, 'Meters', ()), 'geodetic_reader')


# --- CConfiguration -------------------------------------------------------------
# byte version 1 each; counts are plain 32-bit integers.
def nodedef(ident, node, name, first, second):
    return struct.pack('<Bii', 1, ident, node) + text(name) + struct.pack('<6d', *first, *second)


def vehicle(name, ident, second, nodes):
    return struct.pack('<B', 1) + text(name) + struct.pack('<iii', ident, second, len(nodes)) + b''.join(nodes)


def configuration(t1, t2, value, vehicles):
    return struct.pack('<B', 1) + text(t1) + text(t2) + struct.pack('<ii', value, len(vehicles)) + b''.join(vehicles)


put('configuration_empty.bin', configuration('', '', 0, []), 'configuration_reader')
CONFIG_FULL = configuration('Survey', 'Vessel', 7, [
    vehicle('Ship', 1, 2, [nodedef(1, 10, 'GPS', (1.0, 2.0, 3.0), (0.1, 0.2, 0.3)),
                           nodedef(2, 11, 'MRU', (-1.0, 0.0, 4.5), (0.0, 0.0, 0.0))]),
    vehicle('ROV', 5, 1, [])])
put('configuration_full.bin', CONFIG_FULL, 'configuration_reader')


# --- CHistory / CHistoryItem ----------------------------------------------------
def history_item(version, kind, start, end, t1='', remark=''):
    b = struct.pack('<ii', version, kind)
    if version >= 2:
        b += text(t1) + text(remark)
    return b + hvltime(*start) + hvltime(*end)


def history(items):
    return struct.pack('<ii', 1, len(items)) + b''.join(items)


INVALID_TIME = (0, -1.0)
put('historyitem_fresh.bin', history_item(2, 0, INVALID_TIME, INVALID_TIME), 'history_reader')
put('historyitem_v1.bin', history_item(1, 1, (59000, 10.0), (59000, 20.0)), 'history_reader')
put('historyitem_v2.bin', history_item(2, 5, (59001, 0.5), (59001, 99.25), 'tool', 'Online Tide Applied'),
    'history_reader')
put('history_empty.bin', history([]), 'history_reader')
put('history_two.bin', history([history_item(2, 1, (59000, 10.0), (59000, 20.0), '', 'Online Tide Applied'),
                                history_item(1, 7, (59002, 1.0), (59002, 2.0))]), 'history_reader')
put('history_badtime.bin', history([struct.pack('<ii', 1, 1) + hvltime(1, 0.0, version=2) + hvltime(1, 0.0)]),
    'history_reader')


# --- CFixData -------------------------------------------------------------------
def fix(version, number, time, xyz=(0.0, 0.0, 0.0)):
    b = struct.pack('<Bid', version, number, time)
    if version >= 2:
        b += struct.pack('<3d', *xyz)
    return b


put('fix_v1.bin', fix(1, 17, 59000 * 86400 + 12.5), 'fix_reader')
put('fix_v2.bin', fix(2, 18, 59000 * 86400 + 13.5, (500000.25, 6000000.5, -3.0)), 'fix_reader')


# --- CRDKNode ---------------------------------------------------------------------
# byte version 1, id, node id, 32-bit record count, records (node data v3).
def node_record(time, x):
    return nodedata(3, time, (x, 0, 0), (x, 0, 0), (0, 0, 0), 0, 10.0, 0.0, 0.0, 0.0, 0x00040000, 0, 0)


def node(ident, node_id, records):
    return struct.pack('<Biii', 1, ident, node_id, len(records)) + b''.join(records)


put('node_empty.bin', node(0, 0, []), 'node_reader')
put('node_sorted.bin', node(4, 2, [node_record(1.0, 100), node_record(2.0, 200), node_record(3.0, 300)]),
    'node_reader')
put('node_3121.bin', node(4, 2, [node_record(3.0, 300), node_record(1.0, 100), node_record(2.0, 200),
                                 node_record(1.0, 999)]), 'node_reader')


# --- CRDKCoverageContainer ----------------------------------------------------------
# 32-bit version 1, 32-bit count, entries in key-text order: system, part,
# polygon (32-bit version 1, WORD count, x y z doubles).
def polygon(points):
    return struct.pack('<iH', 1, len(points)) + b''.join(struct.pack('<3d', *p) for p in points)


def coverage(entries):
    entries = sorted(entries, key=lambda e: ('%d-%d' % (e[0], e[1])).encode())
    return struct.pack('<ii', 1, len(entries)) + b''.join(struct.pack('<ii', s, p) + polygon(pts)
                                                          for s, p, pts in entries)


put('coverage_empty.bin', coverage([]), 'coverage_reader')
COVERAGE_TWO = [(1, 9, [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0)]), (1, 10, [(5.5, -2.0, 0.0)])]
put('coverage_two.bin', coverage(COVERAGE_TWO), 'coverage_reader')


# --- Whole rdk files ------------------------------------------------------------
# Blocks: 32-bit tag, content; the file ends with the tag 0. The survey line
# is embedded as the bytes the geometry library's writer gives an empty line
# (its layout is checked in geometry/).
SURVEY_LINE_EMPTY = bytes.fromhex('0500000000000100000000000000000000000d000000000000000000000000002440')


def tag(t):
    return struct.pack('<I', t)


def header(version, systems, kp=(1.5, 2.5), value=7):
    b = tag(1) + struct.pack('<i', version)
    if version >= 7:
        b += CONFIG_FULL
    else:
        b += text('Survey') + text('Ship') + text('Vessel')
    b += geodetic(2) + SURVEY_LINE_EMPTY + history([history_item(2, 1, (59000, 10.0), (59000, 20.0))])
    b += struct.pack('<i', len(systems)) + b''.join(systems)
    if 2 <= version <= 6:
        b += struct.pack('<i', value)
    if version >= 2:
        b += struct.pack('<dd', *kp)
    return b


def fixes(items):
    return tag(4) + struct.pack('<i', len(items)) + b''.join(items)


def nodes(version, items):
    return tag(32) + struct.pack('<ii', version, len(items)) + b''.join(items)


def rdk_transducer(system, tid, node_id, pings):
    return (struct.pack('<BIII', 5, system, tid, node_id) + struct.pack('<6df', *T1, *T2, 0.5)
            + struct.pack('<I', len(pings)) + b''.join(pings))


def block(t, records):
    return tag(t) + struct.pack('<i', len(records)) + b''.join(records)


SYSTEMS = [system(6, name='Echo', ident=3), system(6, name='Side', ident=4)]
PING_TIME = 4.5e9 + 0.5
FIXES = fixes([fix(2, 5, 100.0, (1.0, 2.0, 3.0)), fix(2, 3, 200.0, (4.0, 5.0, 6.0))])
TRANSDUCERS = block(16, [rdk_transducer(3, 9, 77, [ping(5), ping(5, footprints=PING_FEET)])])

put('rdk_empty.bin', tag(0) + tag(0), 'rdk_reader')
for v in (1, 3, 7):
    put('rdk_header_v%d.bin' % v, header(v, SYSTEMS) + tag(0), 'rdk_reader')
put('rdk_header_v8.bin', tag(1) + struct.pack('<i', 8) + bytes(64), 'rdk_reader')
# Written back unchanged: the node times match no ping.
put('rdk_plain.bin', header(7, SYSTEMS) + FIXES + tag(64) + coverage(COVERAGE_TWO)
    + nodes(7, [node(4, 77, [node_record(1.0, 100), node_record(2.0, 200)]), node(5, 78, [node_record(3.0, 1)])])
    + TRANSDUCERS + tag(0), 'rdk_reader')
# Everything: pings linked to node 77, two node blocks' nodes of one id merged,
# point and transducer records of system 3.
COMPLETE_BLOCKS = [header(7, SYSTEMS), FIXES, tag(64) + coverage(COVERAGE_TWO),
                   nodes(7, [node(4, 77, [node_record(PING_TIME, 100), node_record(PING_TIME + 1.0, 200)]),
                             node(4, 77, [node_record(PING_TIME, 999), node_record(PING_TIME + 2.0, 300)])]),
                   TRANSDUCERS, block(2, [records['pointdata_v2.bin'][0]]),
                   block(8, [records['transducerdata_v2.bin'][0]]), tag(0)]
put('rdk_complete.bin', b''.join(COMPLETE_BLOCKS), 'rdk_reader')
# Where each block of the complete file starts, one offset a line.
_at, _starts = 0, []
for _b in COMPLETE_BLOCKS:
    _starts.append(_at)
    _at += len(_b)
with open(os.path.join(HERE, 'rdk_complete_blocks.txt'), 'w') as f:
    f.write(''.join('%d\n' % a for a in _starts))
# A whole file whose second ping is the damaged one above.
put('rdk_fewer_origins.bin', header(7, SYSTEMS)
    + block(16, [rdk_transducer(3, 9, 77, [ping(5), PING_FEWER_ORIGINS])]) + tag(0), 'rdk_reader')
put('rdk_nocoverage.bin', header(7, SYSTEMS) + FIXES
    + nodes(6, [node(4, 77, [node_record(1.0, 100)])]) + TRANSDUCERS + tag(0), 'rdk_reader')

SIZES = {'system_fresh.bin': 151, 'ping_v5_empty.bin': 96, 'footprint_v1.bin': 19, 'footprint_v2.bin': 20, 'footprint_v3.bin': 20, 'footprint_v4.bin': 30,
         'sourceinfo_empty.bin': 5, 'sourceinfo_one.bin': 40,
         'nodedata_v1.bin': 67, 'nodedata_v2.bin': 71, 'nodedata_v3.bin': 75,
         'pointdata_v1.bin': 108, 'pointdata_v2.bin': 43, 'transducerdata_v1.bin': 52,
         'transducerdata_v2.bin': 23,
         'geodetic_fresh.bin': 107, 'geodetic_reset.bin': 43, 'configuration_empty.bin': 11,
         'historyitem_fresh.bin': 42, 'history_empty.bin': 8, 'fix_v1.bin': 13, 'fix_v2.bin': 37, 'node_empty.bin': 13, 'coverage_empty.bin': 8, 'rdk_empty.bin': 8}

for name, (data, entry) in records.items():
    if name in SIZES:
        assert len(data) == SIZES[name], (name, len(data))
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
    folder = os.path.join(CORPUS, entry)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
