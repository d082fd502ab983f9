#!/usr/bin/env python3
# Packs the raw "Point" (48 bytes) and "Line" (24 bytes) attribute buffers
# with Python's struct, little-endian, for the engine's buffer test.
# Run by hand: python3 attribute_buffers.py > attribute_buffers.txt
import struct

# kp, radius1, radius2, setrec, reserved, attr1, attr2
point = struct.pack('<dddiidd', 12.345, -250.0, 0.0, 17, 0, 1.5, -2.25)
# kp-scaled flag, reserved, kpscalefactor, radiuspoints, reserved
line = struct.pack('<iidii', 1, 0, 1.000125, 3, 0)
assert len(point) == 48 and len(line) == 24
print('Point', point.hex())
print('Line', line.hex())
