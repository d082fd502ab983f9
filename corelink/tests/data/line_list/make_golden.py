# Writes the golden line-list exports of the session tests from the record
# formats alone (not from the exporter): the lines of the test's zmt files,
# their KPs as cumulative section lengths from 0 (a reversed single line
# runs from its end, KPs swapped), "<dir>" in place of the test's folder.
#   /usr/bin/python3 make_golden.py   (in this folder)
import math

HEADER = ("Version=7\n\n"
          "; Column1:\tLineType ('P'=Point, 'L'=Single Line, 'R'=Route)\n"
          "; Column2:\tRecord Number (zero for route sections)\n"
          "; Column3..6:\tStart/End Coordinate (E1, N1, E2, N2) (n/a for points)\n"
          "; Column7..8:\tStart/End MP for Lines, Start/End KP for Routes, (n/a for points)\n"
          "; Column9:\tLinename (n/a for route sections)\n"
          "; Column10:\t'r'=Reversed\n"
          "; Records are preceeded with their linedatabase filename\n\n")


def sections(vertices):
    kp = 0.0
    out = []
    for (x1, y1), (x2, y2) in zip(vertices, vertices[1:]):
        length = math.hypot(x2 - x1, y2 - y1)
        out.append((x1, y1, x2, y2, kp, kp + length))
        kp += length
    return out


def single(record, name, vertices, reversed_=False):
    x1, y1, x2, y2, k1, k2 = sections(vertices)[0]
    if reversed_:
        x1, y1, x2, y2, k1, k2 = x2, y2, x1, y1, k2, k1
    return "L, %3d, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %s, %s\n" % (
        record, x1, y1, x2, y2, k1, k2, "r" if reversed_ else "", name)


def route(record, name, vertices):
    text = ""
    for i, (x1, y1, x2, y2, k1, k2) in enumerate(sections(vertices)):
        text += "R, %3d, %.2f, %.2f, %.2f, %.2f, %.3f, %.3f, %s, %s\n" % (
            record if i == 0 else 0, x1, y1, x2, y2, k1 * 0.001, k2 * 0.001, "", name if i == 0 else "")
    return text


def point(record, name, x, y):
    return "P, %3d, %.2f, %.2f, , , , , , %s\n" % (record, x, y, name)


A = "<dir>/a.zmt"
B = "<dir>/b.zmt"
cases = {
    "single_line.txt": "PRO=%s\n" % A + single(10, "L1", [(0, 0), (0, 100)]),
    "files_a_b_a.txt": "PRO=%s\n" % A + single(10, "L1", [(0, 0), (0, 100)]) +
                       "\nPRO=%s\n" % B + single(20, "B1", [(500, 0), (500, 250.5)]) +
                       "\nPRO=%s\n" % A + single(11, "L2", [(100, 0), (100, 100)]),
    "route.txt": "PRO=%s\n" % A + route(12, "R1", [(0, 0), (0, 100), (100, 100), (100, 300)]),
    "reversed.txt": "PRO=%s\n" % A + single(10, "L1", [(0, 0), (0, 100)], True),
    "point.txt": "PRO=%s\n" % A + point(13, "P1", 50, 50.125),
}
for name, body in cases.items():
    with open(name, "wb") as f:
        f.write((HEADER + body + "EOF\n").replace("\n", "\r\n").encode("cp1252"))
