#!/usr/bin/python3
"""Font-file values for the GDI+ canvas's text tests, read with fontTools.

Made with:  /usr/bin/python3 make_font_references.py > font_references.txt
(Debian 12: fonts-liberation2 2.1.5, python3-fonttools 4.38; the faces are the
files fontconfig picks for Arial, Times New Roman and Courier New.)

Each line: <key> <face> <value...>. Advance sums are in design units, without
kerning, as the stand-in lays text out."""
import subprocess
from fontTools.ttLib import TTFont

FACES = {"sans": "Arial", "serif": "Times New Roman", "mono": "Courier New"}
TEXTS = ["HEH", "Labels 12.5", "KP 1+250.00", "WIDTH", "Survey line"]

for key, name in FACES.items():
    path = subprocess.check_output(["fc-match", "-f", "%{file}", name], text=True)
    font = TTFont(path)
    upem = font["head"].unitsPerEm
    os2, hhea = font["OS/2"], font["hhea"]
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    glyf = font["glyf"]
    print(f"file {key} {path.rsplit('/', 1)[-1]}")
    print(f"upem {key} {upem}")
    print(f"win_ascent {key} {os2.usWinAscent}")
    print(f"line_spacing {key} {hhea.ascent - hhea.descent + hhea.lineGap}")
    for t in TEXTS:
        glyphs = [cmap[ord(ch)] for ch in t]
        total = sum(hmtx[g][0] for g in glyphs)
        print(f"advance {key} {total} {t}")
    # Side bearings of capitals for the ink tests: left of the first, right of the last.
    for ch in "HE":
        g = cmap[ord(ch)]
        adv, lsb = hmtx[g]
        glyf[g].recalcBounds(glyf)
        print(f"bearings {key} {ch} {lsb} {adv - glyf[g].xMax}")
