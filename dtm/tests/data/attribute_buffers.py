#!/usr/bin/env python3
# Writes the raw "Point" (48 bytes) and "Line" (24 bytes) attribute buffers
# byte by byte, little-endian, as hex lines: python3 attribute_buffers.py > attribute_buffers.txt
import struct

# kp, radius1, radius2, setrec, reserved (never read), attr1, attr2
point = struct.pack('<dddiIdd', 12.345, -250.5, 0.125, 42, 0xDEADBEEF, 1e-3, -7.75)
# kp-scaled flag (recomputed on reading), reserved, kpscalefactor, radiuspoints, reserved
line = struct.pack('<iIdiI', 99, 0xDEADBEEF, 0.999, 3, 0xDEADBEEF)
assert len(point) == 48 and len(line) == 24
print('point', point.hex())
print('line', line.hex())
