#!/usr/bin/env python3
"""Reads a project database file with nothing but the byte layout and prints
its blocks, the header entries of the first type-33 block and the used
history slots of the first type-35 block, one line each. The database tests
compare this against what the library reads from the same file.

Usage: read_db.py <file>
"""
import struct
import sys


def systemtime(b, at):
    y, mo, _dow, d, h, mi, s, ms = struct.unpack_from('<8H', b, at)
    return '%04d-%02d-%02d %02d:%02d:%02d.%03d' % (y, mo, d, h, mi, s, ms)


def text(raw):
    return raw.split(b'\0', 1)[0].decode('latin-1')


def main(path):
    b = open(path, 'rb').read()
    count, = struct.unpack_from('<i', b, 0)
    out = ['blocks %d' % count]
    blocks = []
    pos = 4
    for _ in range(max(count, 0)):
        if pos + 8 > len(b):
            break
        btype, size = struct.unpack_from('<iI', b, pos)
        blocks.append((btype, pos + 8, size))
        out.append('block %d %d' % (btype, size))
        pos += 8 + size

    def first(t):
        return next((x for x in blocks if x[0] == t), None)

    has_events = first(7) is not None
    hdr = first(33)
    if hdr:
        _, start, size = hdr
        q = start
        while q - start + 4 <= size:
            dsize, flags, rtype = struct.unpack_from('<iBi', b, q)
            q += 9
            data = b[q:q + dsize]
            q += dsize
            link, = struct.unpack_from('<i', b, q)
            q += 4
            if not has_events:
                link = -1
            out.append('hdr %d %d %d %d %s' % (rtype, dsize, flags, link, data.hex()))
    his = first(35)
    if his:
        _, start, size = his
        for k in range(size // 564):
            at = start + 564 * k
            version, action, origin = struct.unpack_from('<iii', b, at)
            if not 1 <= action <= 19:
                continue
            out.append('his %d %d %d %s %s %s|%s' % (
                action, version, origin, systemtime(b, at + 12), systemtime(b, at + 28),
                text(b[at + 44:at + 304]), text(b[at + 304:at + 564])))
    print('\n'.join(out))


if __name__ == '__main__':
    main(sys.argv[1])
