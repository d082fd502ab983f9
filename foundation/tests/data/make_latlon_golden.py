#!/usr/bin/env python3
"""Writes latlon_golden.tsv: the fifteen latitude and longitude display
formats, both kinds, both precisions, for angles around the carry points.

Made with:  python3 make_latlon_golden.py > latlon_golden.tsv

The texts are rendered here from the display patterns alone ("dd;mm;ss.sss H"
and the like): each run of letters is one field, its length the field width,
the letters after a "." its decimals. The seconds carry threshold is derived
from the last decimal shown (60 seconds less half of its unit, held in single
precision, as the position record keeps its seconds). Two facts the patterns
do not show are stated below: which formats fill their degree digits with
zeros, and that a sign slot "+" shows "+" only where the pattern has degrees
and minutes (decimal degrees and radians print a blank for a positive value).

Columns: index, lat|lon, high|normal, angle (degrees, %.17g), the text, and
the value the text reads back as ("-" for forms the angle reader does not
take), written with %.17g.
"""
import math
import struct

PATTERNS = {  # index: ((lat high, lat normal), (lon high, lon normal))
    0: (("dd;mm;ss.sssss H", "dd;mm;ss.sss H"), ("ddd;mm;ss.sssss H", "ddd;mm;ss.sss H")),
    1: (("dd;mm.mmmmmmm H", "dd;mm.mmmmm H"), ("ddd;mm.mmmmmmm H", "ddd;mm.mmmmm H")),
    2: (("+dd.ddddddddd", "+dd.ddddddd"), ("+ddd.ddddddddd", "+ddd.ddddddd")),
    3: (("dddmmss.sssH",) * 2, ("dddmmss.sssH",) * 2),
    4: (("dd;mm;ss.s H",) * 2, ("ddd;mm;ss.s H",) * 2),
    5: (("dd;mm;ss.sssssss H", "dd;mm;ss.sssss H"), ("ddd;mm;ss.sssssss H", "ddd;mm;ss.sssss H")),
    6: (("dd;mm.mmmmmmmmm H", "dd;mm.mmmmmmm H"), ("ddd;mm.mmmmmmmmm H", "ddd;mm.mmmmmmm H")),
    7: (("+dd.ddddddddddd", "+dd.ddddddddd"), ("+ddd.ddddddddddd", "+ddd.ddddddddd")),
    8: (("+dd;mm;ss.sssss", "+dd;mm;ss.sss"), ("+ddd;mm;ss.sssss", "+ddd;mm;ss.sss")),
    9: (("+dd;mm.mmmmmmm", "+dd;mm.mmmmm"), ("+ddd;mm.mmmmmmm", "+ddd;mm.mmmmm")),
    10: (("dd;mm;ss.sssssH", "dd;mm;ss.sssH"), ("ddd;mm;ss.sssssH", "ddd;mm;ss.sssH")),
    11: (("+dd;mm;ss.sssssss", "+dd;mm;ss.sssss"), ("+ddd;mm;ss.sssssss", "+ddd;mm;ss.sssss")),
    12: (("ddmm.mmmmmm,H",) * 2, ("dddmm.mmmmmm,H",) * 2),
    13: (("dd mm.mmmmH",) * 2, ("ddd mm.mmmmH",) * 2),
    14: (("+r.rrrrrrrrrrrr", "+r.rrrrrrrrrr"), ("+r.rrrrrrrrrrrr", "+r.rrrrrrrrrr")),
}
ZERO_FILLED_DEGREES = {3, 10}
# Forms the angle reader takes: ";"-separated fields, an optional trailing
# hemisphere letter, no blanks inside a field.
READABLE = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}

RAD = math.pi / 180.0  # 0.017453292519943295


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def tokens(pattern):
    """Fields of the pattern: (kind, width, decimals) or a literal char."""
    out, i = [], 0
    while i < len(pattern):
        c = pattern[i]
        if c == "+" or c in "dmsr":
            j = i + 1 if c == "+" else i
            letter = pattern[j]
            k = j
            while k < len(pattern) and pattern[k] == letter:
                k += 1
            decimals = 0
            if k < len(pattern) and pattern[k] == "." and k + 1 < len(pattern) and pattern[k + 1] == letter:
                k += 1
                while k < len(pattern) and pattern[k] == letter:
                    k += 1
                    decimals += 1
            out.append((letter, k - i, decimals, c == "+"))
            i = k
        else:
            out.append(c)
            i += 1
    return out


def seconds_limit(pattern):
    last = [t for t in tokens(pattern) if isinstance(t, tuple)][-1]
    letter, _, decimals, _ = last
    if letter == "s":
        return f32(60.0 - 0.5 * 10.0 ** -decimals)
    if letter == "m":
        return f32(60.0 - 30.0 * 10.0 ** -decimals)
    return math.inf  # degrees or radians: no seconds shown, no carry


def split(angle, latitude, limit):
    hemi = ("N" if latitude else "E") if angle >= 0 else ("S" if latitude else "W")
    a = abs(angle)
    d = math.floor(a)
    mf = (a - d) * 60.0
    m = math.floor(mf)
    s = f32((mf - m) * 60.0)
    if s >= limit:
        m, s = m + 1, 0.0
    if m >= 60:
        m, d = 0, d + 1
    return int(d), int(m), s, hemi


def render(index, pattern, angle, latitude):
    d, m, s, hemi = split(angle, latitude, seconds_limit(pattern))
    south_west = hemi in "SW"
    magnitude = d + m / 60.0 + s / 3600.0
    out, shown = [], {}
    toks = tokens(pattern)
    has_minutes = any(isinstance(t, tuple) and t[0] == "m" for t in toks)
    for t in toks:
        if not isinstance(t, tuple):
            out.append(hemi if t == "H" else t)
            continue
        letter, width, decimals, signed = t
        if letter == "d" and decimals == 0:
            digits = str(d)
            if signed:
                digits = ("-" if south_west else "+") + digits
            fill = "0" if index in ZERO_FILLED_DEGREES else " "
            out.append(digits.rjust(width, fill))
            shown["d"] = d
        elif letter == "m" and decimals == 0:
            out.append(str(m).rjust(width, "0"))
            shown["m"] = m
        elif letter == "m":
            text = "%.*f" % (decimals, m + s / 60.0)
            out.append(text.rjust(width, "0"))
            shown["mf"] = float(text)
        elif letter == "s":
            text = "%.*f" % (decimals, s)
            out.append(text.rjust(width, "0"))
            shown["sf"] = float(text)
        elif letter in "dr":
            value = magnitude * (RAD if letter == "r" else 1.0)
            if south_west:
                value = -value
            text = "%.*f" % (decimals, value)
            out.append(text.rjust(width))
            shown["v"] = float(text)
    text = "".join(out)
    if index not in READABLE:
        return text, None
    if "v" in shown:
        return text, shown["v"]
    value = shown["d"] + (shown["mf"] / 60.0 if "mf" in shown else shown["m"] / 60.0 + shown["sf"] / 3600.0)
    return text, -value if south_west else value


ANGLES = [
    0.0, -0.0, 52.5043, -52.5043, 4.05, -4.5, 4.883875, -4.883875,
    -0.99999, 0.99999, 0.0000001, -0.0000001, 45.0, 10.0 + 20.0 / 60.0 + 30.0 / 3600.0,
    # minutes just short of 60: carries in the coarser formats only
    12.0 + 59.9999 / 60.0, -(12.0 + 59.9999 / 60.0), 12.0 + 59.99999 / 60.0,
    10.0 + 59.0 / 60.0 + 59.999999 / 3600.0, 10.0 + 59.0 / 60.0 + 59.99999 / 3600.0,
    # the poles and the antimeridian
    90.0, -90.0, 89.99999999, -89.99999999, 180.0, -180.0, 179.9999999, -179.9999999,
]

if __name__ == "__main__":
    for index in range(15):
        for kind, latitude in (("lat", True), ("lon", False)):
            for p, precision in enumerate(("high", "normal")):
                pattern = PATTERNS[index][0 if latitude else 1][p]
                for angle in ANGLES:
                    text, back = render(index, pattern, angle, latitude)
                    back_text = "-" if back is None else "%.17g" % back
                    print("%d\t%s\t%s\t%.17g\t%s\t%s" % (index, kind, precision, angle, text, back_text))
