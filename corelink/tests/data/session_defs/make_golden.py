#!/usr/bin/env python3
"""Golden MFC archive streams of the session definitions.

Each stream is assembled here byte by byte with struct, from the written
layouts of the definitions, not from the C++ code. Run it from this folder:

    python3 make_golden.py

It rewrites every .bin file beside it. Files named *_as_current.bin hold what
a reader must write back after reading the older stream of the same stem.

Encodings: integers little-endian; CString = length prefix (one byte below
255; else 0xFF and u16 below 0xFFFE; else 0xFF, 0xFFFF and u32) then the
8-bit characters; the wide form puts 0xFF, 0xFFFE before the length and
stores 16-bit characters. SYSTEMTIME = eight u16.
"""
import datetime
import struct

OUT = {}


def i32(*v): return struct.pack('<%di' % len(v), *v)
def u32(*v): return struct.pack('<%dI' % len(v), *v)
def u16(*v): return struct.pack('<%dH' % len(v), *v)
def f64(*v): return struct.pack('<%dd' % len(v), *v)


def length_prefix(n):
    if n < 0xFF:
        return bytes([n])
    if n < 0xFFFE:
        return b'\xff' + u16(n)
    return b'\xff' + u16(0xFFFF) + u32(n)


def cstr(text):
    raw = text.encode('cp1252')
    return length_prefix(len(raw)) + raw


def wide_cstr(text):
    raw = text.encode('utf-16-le')
    return b'\xff' + u16(0xFFFE) + length_prefix(len(raw) // 2) + raw


def systemtime(y, mo, d, h, mi, s, ms):
    dow = (datetime.date(y, mo, d).weekday() + 1) % 7  # Sunday 0
    return u16(y, mo, dow, d, h, mi, s, ms)


# ----------------------------------------------------------------- fix definition
FIX = dict(mode=4, sol=1000, inc=-2, port=3, interval=2.5, preload=12.75, timeout=7.125, flags=0x1D)


def fix_v1(f, version=1):
    return (i32(version, f['mode'], f['sol'], f['inc'], f['port']) +
            f64(f['interval'], f['preload'], f['timeout']) + u32(f['flags']))


def fix_record(f, flag_byte):
    rec = (i32(f['mode']) + struct.pack('<3f', f['preload'], f['interval'], f['timeout']) +
           i32(f['sol'], f['inc']) + bytes([f['port'] & 0xFF, flag_byte, 0, 0]))
    assert len(rec) == 28
    return b'\x01' + rec


OUT['fix_def_v1.bin'] = fix_v1(FIX)
OUT['fix_def_v2.bin'] = fix_v1(FIX, version=2)
# Flags 1|4|8|16 pack as bits 0, 2, 3, 4.
OUT['fix_record.bin'] = fix_record(FIX, 0b11101)
# Read back, reset-on-record (bit 0) gives way to generate-unique (bit 3).
OUT['fix_record_as_current.bin'] = fix_record(FIX, 0b11100)

# ------------------------------------------------------------- closure definition
OUT['closure_def_v1.bin'] = i32(1, 12, 9000) + u32(0x0E)
OUT['closure_def_v2.bin'] = i32(2, 12, 9000) + u32(0x0E)

# -------------------------------------------------------------- replay definition


def replay(version, mode, frm, to, from_fix, to_fix, from_t, to_t, flags):
    def words(t):
        if t is None:
            return u16(0, 0, 0, 0, 0, 0, 0, 0)
        y, mo, d, h, mi, s, ms = t
        dow = (datetime.date(y, mo, d).weekday() + 1) % 7
        # day, day of week, hour, milliseconds, minute, month, second, year
        return u16(d, dow, h, ms, mi, mo, s, y)
    return i32(version, mode, frm, to, from_fix, to_fix) + words(from_t) + words(to_t) + i32(flags)


OUT['replay_def_v1.bin'] = replay(1, 2, 1, 1, 120, 480, (2023, 11, 20, 6, 7, 8, 500), None, 5)
OUT['replay_def_v2.bin'] = replay(2, 2, 1, 1, 120, 480, (2023, 11, 20, 6, 7, 8, 500), None, 5)

# -------------------------------------------------------------- backup definition
BACKUP = dict(method=2, type=1, verbose=0, folder='/data/legacy', flag=0x13,
              folders=['/data/db', '/data/dtm', '', '/data/log', '/data/xtf'])


def backup_v3(b):
    return (i32(3, b['method'], b['type'], b['verbose']) + cstr(b['folder']) + u32(b['flag']) +
            b''.join(cstr(f) for f in b['folders']))


def backup_v2(method, type_, verbose, folder):
    return i32(2, method, type_, verbose) + cstr(folder)


def backup_v1(method, type_, folder):
    return i32(1, method, type_) + cstr(folder)


OUT['backup_v3.bin'] = backup_v3(BACKUP)
OUT['backup_v2_log.bin'] = backup_v2(1, 8, 0, '/data/logs')
OUT['backup_v2_log_as_current.bin'] = backup_v3(dict(method=1, type=8, verbose=0, folder='/data/logs', flag=8,
                                                     folders=['', '', '', '/data/logs', '']))
OUT['backup_v2_db.bin'] = backup_v2(2, 3, 1, '/data/store')
OUT['backup_v2_db_as_current.bin'] = backup_v3(dict(method=2, type=3, verbose=1, folder='/data/store', flag=1,
                                                    folders=['/data/store', '', '', '', '']))
OUT['backup_v1.bin'] = backup_v1(1, 8, '/data/old')
# Version 1 fills no folder and keeps the defaults of verbose (1) and flag (1).
OUT['backup_v1_as_current.bin'] = backup_v3(dict(method=1, type=8, verbose=1, folder='/data/old', flag=1,
                                                 folders=[''] * 5))
OUT['backup_v4.bin'] = i32(4, 2, 1, 0) + cstr('') + u32(1) + cstr('') * 5

# ---------------------------------------------------------- automatic survey
START = systemtime(2024, 3, 5, 8, 30, 15, 250)
STOP = systemtime(2024, 3, 5, 17, 45, 0, 0)
LONG_FILE = 'L' * 255  # one past the one-byte prefix
RULES = [dict(what=2, when=1, else_=4, param=9, value=2.5, id=17, file='lines/area.zmt', line='Block A'),
         dict(what=1, when=0, else_=3, param=0, value=0.0, id=0, file=LONG_FILE, line='')]


def survey_head(version):
    return (i32(version, 3, 2, 2, 1, 1, 10, 250, 50, 75, 1000, 5000) + START + STOP +
            i32(1, 40, 0, 12) + i32(2) + u32(3000000000, 52428800) + i32(30) + i32(-7))


def rules_block(rules, wide_first_file=False):
    out = i32(len(rules))
    for k, r in enumerate(rules):
        out += i32(r['what'], r['when'], r['else_'], r['param']) + f64(r['value']) + i32(r['id'])
        out += (wide_cstr(r['file']) if wide_first_file and k == 0 else cstr(r['file'])) + cstr(r['line'])
    return out


DEFAULT_BACKUP = backup_v3(dict(method=0, type=1, verbose=1, folder='', flag=1, folders=[''] * 5))

OUT['auto_survey_v4.bin'] = survey_head(4) + backup_v3(BACKUP) + i32(0) + i32(1) + rules_block(RULES)
# A reader takes the wide string form as well and writes it back narrow.
WIDE_RULES = [dict(RULES[0], file='lines/\u00e9t\u00e9.zmt'), RULES[1]]
OUT['auto_survey_v4_wide.bin'] = (survey_head(4) + backup_v3(BACKUP) + i32(0) + i32(1) +
                                  rules_block(WIDE_RULES, wide_first_file=True))
OUT['auto_survey_v4_wide_as_current.bin'] = (survey_head(4) + backup_v3(BACKUP) + i32(0) + i32(1) +
                                             rules_block(WIDE_RULES))
# Version 3: heading check and rules, no area flag (it stays 0).
OUT['auto_survey_v3.bin'] = survey_head(3) + backup_v2(1, 8, 0, '/data/logs') + i32(0) + rules_block(RULES)
OUT['auto_survey_v3_as_current.bin'] = (survey_head(4) + OUT['backup_v2_log_as_current.bin'] + i32(0) + i32(0) +
                                        rules_block(RULES))
# Version 2: a backup block, then nothing more (heading check stays 1).
OUT['auto_survey_v2.bin'] = survey_head(2) + backup_v1(1, 8, '/data/old')
OUT['auto_survey_v2_as_current.bin'] = (survey_head(4) + OUT['backup_v1_as_current.bin'] + i32(1) + i32(0) +
                                        i32(0))
# Version 1: no backup block either.
OUT['auto_survey_v1.bin'] = survey_head(1)
OUT['auto_survey_v1_as_current.bin'] = survey_head(4) + DEFAULT_BACKUP + i32(1) + i32(0) + i32(0)
OUT['auto_survey_v5.bin'] = survey_head(5) + DEFAULT_BACKUP + i32(1) + i32(0) + i32(0)

# ---------------------------------------------------------- archive wrapper
# Strings at the edge of the one-byte prefix (the 16- and 32-bit edges are
# checked in the test against the foundation's string helper, to keep these
# files small), then one value of every typed operation and three raw bytes.
WRAP_LENGTHS = [0, 1, 254, 255]
OUT['wrapper_strings.bin'] = b''.join(cstr(chr(ord('a') + k % 26) * n) for k, n in enumerate(WRAP_LENGTHS))
OUT['wrapper_values.bin'] = (b'\x01' + f64(1.5) + struct.pack('<f', -2.25) + struct.pack('<q', -3) +
                             struct.pack('<Q', 2**63 + 5) + i32(-123456) + u32(0xDEADBEEF) +
                             struct.pack('<h', -2) + u16(0xBEEF) + struct.pack('<b', -5) + bytes([250]) +
                             bytes([1, 2, 3]))

for name, data in sorted(OUT.items()):
    with open(name, 'wb') as f:
        f.write(data)
