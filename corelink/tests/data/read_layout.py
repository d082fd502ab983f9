#!/usr/bin/env python3
"""Independent reader of a multi-block shared-memory buffer.

Usage: read_layout.py <management segment file> <data segment file stem>

The files are the kernel objects under /dev/shm; each carries the object's
own bookkeeping before the mapped bytes, so the bytes are the file's last
<size> bytes (8 for the management segment). Prints the management record,
the header and one line per block, and exits 1 when the layout is broken
(blocks not contiguous, sizes not adding up).
"""
import os
import struct
import sys


def tail(path, size):
    with open(path, "rb") as f:
        data = f.read()
    return data, len(data) - size


def main():
    mngt_path, stem = sys.argv[1], sys.argv[2]
    mngt, head = tail(mngt_path, 8)
    size, generation = struct.unpack_from("<II", mngt, head)
    print("management size=%d generation=%d" % (size, generation))
    with open("%s_%d" % (stem, generation), "rb") as f:
        seg = f.read()[head:head + size]
    if len(seg) != size:
        print("segment shorter than %d" % size)
        return 1
    count, changes, day, _, secs = struct.unpack_from("<IIiId", seg, 0)
    print("header count=%d changes=%d day=%d seconds=%r" % (count, changes, day, secs))
    area = 24 + 56 * count
    expected = 0
    ok = True
    for i in range(count):
        (bid, dsize, bchanges, res0, bday, bres, bsecs, n, nxt, rsize, flags,
         offset, res1) = struct.unpack_from("<IIIIiIdIIIIII", seg, 24 + 56 * i)
        data = seg[area + offset:area + offset + dsize]
        print("block %d id=%d size=%d records=%d next=%d record_size=%d flags=%d offset=%d day=%d seconds=%r "
              "first=%s" % (i, bid, dsize, n, nxt, rsize, flags, offset, bday, bsecs, data[:4].hex()))
        if offset != expected or res0 or res1 or bres:
            ok = False
        expected += dsize
    if area + expected != size:
        ok = False
    print("layout %s" % ("ok" if ok else "broken"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
