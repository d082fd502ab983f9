#!/usr/bin/env python3
"""Writes the definition-record fixtures of test_legacy_records.cpp, byte by
byte with struct, into legacy_records/ beside this script.

Inputs carry a distinct value in every byte (and garbage in the gaps that a
conversion must not carry over); the expected outputs are built here from the
record layouts alone, with every byte a conversion does not fill set to zero.

Run: python3 make_legacy_records.py
"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "legacy_records")


def pattern(n, seed):
    return bytes(((i * 37 + seed) % 251) + 1 for i in range(n))  # never 0


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


params = [1 - 2 ** 31, -1, 0, 1, 9600, 8, 2, 0x7FFFFFFF, 12, 120001,
          0x01020304, -77, 5, 6, 42, 1000, 2001, 3002]
params_bytes = struct.pack("<18i", *params)

# ---- old record A, 148 bytes: a name with no terminator at all.
name_a = pattern(76, 11)
rec148 = params_bytes + name_a
assert len(rec148) == 148
write("sysdef148.bin", rec148)

cur = bytearray(776)
struct.pack_into("<IH", cur, 0, 776, 2)
cur[8:80] = params_bytes
cur[80:156] = name_a
cur[155] = 0
write("sysdef148_to_776.bin", bytes(cur))

# ---- old record B, 512 bytes: name with its terminator and bytes behind
# it, a path with no terminator, garbage in every gap.
name_b = b"Echosounder 1\0" + pattern(76 - 14, 23)
path_b = pattern(261, 31)
rec512 = bytearray(b"\xEE" * 512)
rec512[0:72] = params_bytes
rec512[72:148] = name_b
rec512[148:409] = path_b
struct.pack_into("<i", rec512, 412, 7)          # never read
struct.pack_into("<4i", rec512, 416, -5, 6, 70000, -80000)
rec512[432] = 0x5A
write("sysdef512.bin", bytes(rec512))

cur = bytearray(776)
struct.pack_into("<IH", cur, 0, 776, 2)
cur[8:80] = params_bytes
cur[80:156] = name_b
cur[155] = 0
cur[156:417] = path_b
cur[416] = 0
struct.pack_into("<4i", cur, 680, -5, 6, 70000, -80000)
cur[696] = 0x5A
write("sysdef512_to_776.bin", bytes(cur))

# ---- current record, 776 bytes, every byte filled (reserved ones too).
cur = bytearray(pattern(776, 47))
struct.pack_into("<IH", cur, 0, 776, 2)
cur[8:80] = params_bytes
write("sysdef776.bin", bytes(cur))

old = bytearray(148)
old[0:72] = cur[8:80]
old[72:148] = cur[80:156]
old[147] = 0
write("sysdef776_to_148.bin", bytes(old))

old = bytearray(512)
old[0:72] = cur[8:80]
old[72:148] = cur[80:156]
old[147] = 0
old[148:409] = cur[156:417]
old[408] = 0
struct.pack_into("<i", old, 412, 1)
old[416:432] = cur[680:696]
old[432] = cur[696]
write("sysdef776_to_512.bin", bytes(old))

# ---- echosounder/DTM definition, 768 bytes, version 1.
FLAGS = 0x0005A5A7
es = bytearray(pattern(768, 59))
struct.pack_into("<IH", es, 0, 768, 1)
struct.pack_into("<I", es, 760, FLAGS)
write("esdtm768.bin", bytes(es))


def bit(n):
    return (FLAGS >> n) & 1


def cur_bytes(start, end_inclusive):
    return es[start:end_inclusive + 1]


out = bytearray(568)
struct.pack_into("<I", out, 0, 568)
out[4:8] = es[8:12]
struct.pack_into("<i", out, 8, bit(12))
struct.pack_into("<I", out, 12, FLAGS & 0x00030003)
struct.pack_into("<i", out, 16, bit(13))
out[20:24] = es[16:20]
out[24:32] = es[424:432]
out[32:40] = es[432:440]
struct.pack_into("<i", out, 40, bit(14))
out[44:61] = cur_bytes(504, 520)
out[61:288] = cur_bytes(20, 246)
out[288:292] = es[248:252]
out[292:296] = es[252:256]
out[304:308] = es[12:16]
struct.pack_into("<i", out, 308, bit(2))
out[312:320] = es[264:272]
out[320:328] = es[272:280]
struct.pack_into("<i", out, 328, bit(3))
out[332] = bit(18)
out[333:336] = cur_bytes(465, 467)
out[336:344] = es[280:288]
out[344:352] = es[288:296]
struct.pack_into("<i", out, 352, bit(4))
out[360:368] = es[296:304]
out[368:376] = es[304:312]
struct.pack_into("<i", out, 376, bit(5))
out[384:392] = es[312:320]
struct.pack_into("<i", out, 392, bit(6))
out[396:427] = cur_bytes(320, 350)
out[427] = es[464]
out[428:432] = es[352:356]
out[432:440] = es[360:368]
out[440:448] = es[368:376]
out[448:456] = es[376:384]
out[456:460] = es[384:388]
struct.pack_into("<i", out, 460, bit(15))
out[464:468] = es[388:392]
out[472:480] = es[392:400]
out[480:488] = es[400:408]
out[488:492] = es[408:412]
out[492:496] = es[412:416]
out[496:500] = es[416:420]
struct.pack_into("<i", out, 500, bit(7))
out[504:508] = es[440:444]
out[508:512] = es[444:448]
out[512:532] = cur_bytes(468, 487)
struct.pack_into("<i", out, 532, bit(8))
out[536:540] = es[448:452]
out[540:544] = es[452:456]
out[544:548] = es[488:492]
out[552:560] = es[496:504]
out[560:564] = es[456:460]
out[564:568] = es[460:464]
assert len(out) == 568
write("esdtm768_to_568.bin", bytes(out))
