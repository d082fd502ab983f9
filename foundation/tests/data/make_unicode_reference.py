#!/usr/bin/python3
"""Makes the Unicode reference files of test_unicode.cpp from Python's codecs.

Run with Debian's interpreter from this folder:  /usr/bin/python3 make_unicode_reference.py

unicode_blocks.txt  every scalar value U+0000..U+10FFFF (surrogates left out) in
                    blocks of 0x1000: "first last fnv_utf8 fnv_utf16le fnv_utf32le",
                    each the 64-bit FNV-1a digest of the block's text encoded by
                    str.encode('utf-8' / 'utf-16-le' / 'utf-32-le').
utf8_cases.txt      "bytes verdict": bytes.decode('utf-8') in strict mode; the
                    verdict is "error" or the decoded code points.
utf16_cases.txt     "units verdict": the units as UTF-16-LE bytes, decoded strict.
cp1252.txt          "byte codepoint" for 00..FF: bytes.decode('cp1252'); the five
                    bytes Python leaves undefined take the WHATWG mapping (identity).
"""
import itertools

FNV_OFFSET = 0xcbf29ce484222325
FNV_PRIME = 0x100000001b3


def fnv1a64(data):
    h = FNV_OFFSET
    for b in data:
        h ^= b
        h = (h * FNV_PRIME) & 0xFFFFFFFFFFFFFFFF
    return h


def write_blocks():
    with open('unicode_blocks.txt', 'w') as f:
        f.write('# first last fnv1a64(utf-8) fnv1a64(utf-16-le) fnv1a64(utf-32-le)\n')
        for first in range(0, 0x110000, 0x1000):
            last = first + 0xFFF
            text = ''.join(chr(c) for c in range(first, last + 1) if not 0xD800 <= c <= 0xDFFF)
            f.write('%X %X %016x %016x %016x\n' % (
                first, last,
                fnv1a64(text.encode('utf-8')),
                fnv1a64(text.encode('utf-16-le')),
                fnv1a64(text.encode('utf-32-le'))))


def verdict_utf8(data):
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError:
        return 'error'
    return ' '.join('%X' % ord(c) for c in text) if text else 'empty'


def write_utf8_cases():
    leads = [0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
             0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF]
    tails = [(), (0x41,), (0x80,), (0xBF,), (0x80, 0x80), (0x9F, 0xBF), (0xA0, 0x80), (0xBF, 0xBF),
             (0x80, 0x41), (0x80, 0x80, 0x80), (0x90, 0x80, 0x80), (0x8F, 0xBF, 0xBF),
             (0x9F, 0x98, 0x80), (0x80, 0x80, 0x80, 0x80), (0x88, 0x80, 0x80, 0x80),
             (0x80, 0x80, 0x80, 0x80, 0x80)]
    with open('utf8_cases.txt', 'w') as f:
        f.write('# bytes -> bytes.decode("utf-8") strict: "error" or the code points\n')
        for lead, tail in itertools.product(leads, tails):
            data = bytes((lead,) + tail)
            f.write('%s %s\n' % (data.hex(), verdict_utf8(data)))


def write_utf16_cases():
    cases = [[0x41], [0x0000], [0xD7FF], [0xE000], [0xFFFF], [0xD83D, 0xDE00], [0xD800, 0xDC00],
             [0xDBFF, 0xDFFF], [0xD800], [0xDBFF], [0xD800, 0x0041], [0xD800, 0xD800],
             [0xD800, 0xD800, 0xDC00], [0xDC00], [0xDFFF], [0xDE00, 0xD83D], [0x0041, 0xDC00],
             [0x0041, 0xD83D], [0xDC00, 0x0041]]
    with open('utf16_cases.txt', 'w') as f:
        f.write('# units -> their utf-16-le bytes decoded strict: "error" or the code points\n')
        for units in cases:
            data = b''.join(u.to_bytes(2, 'little') for u in units)
            try:
                text = data.decode('utf-16-le')
                verdict = ' '.join('%X' % ord(c) for c in text)
            except UnicodeDecodeError:
                verdict = 'error'
            f.write('%s %s\n' % (','.join('%04X' % u for u in units), verdict))


# index-windows-1252 of the WHATWG Encoding Standard, pointers 0..31 (bytes 80..9F).
WHATWG_80_9F = [0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178]


def write_cp1252():
    with open('cp1252.txt', 'w') as f:
        f.write('# byte -> code point: bytes.decode("cp1252"), undefined bytes as WHATWG maps them\n')
        for b in range(256):
            try:
                cp = ord(bytes([b]).decode('cp1252'))
            except UnicodeDecodeError:
                cp = WHATWG_80_9F[b - 0x80]
                assert cp == b
            if 0x80 <= b <= 0x9F:
                assert cp == WHATWG_80_9F[b - 0x80], hex(b)
            else:
                assert cp == b
            f.write('%02X %04X\n' % (b, cp))


write_blocks()
write_utf8_cases()
write_utf16_cases()
write_cp1252()
