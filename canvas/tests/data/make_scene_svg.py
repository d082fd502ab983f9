#!/usr/bin/python3
"""The reference scene (scene.txt) as an SVG in device pixels, rendered by librsvg.

Made with:
  /usr/bin/python3 make_scene_svg.py scene.txt > scene.svg
  rsvg-convert -w 240 -h 180 -b transparent scene.svg -o scene_rsvg.png
(Debian 12, librsvg2-bin 2.54.) The tests read scene_rsvg.png; they never run
rsvg-convert. Sizes follow the canvas's rules: one world millimetre is
resolution / 1000 pixels, pens are the full width with flat caps and mitre
joins (limit 1.5), fills even-odd; arc angles are clockwise from up."""
import math
import sys

RES = 3000.0

def px(v):
    return v * RES

def colour(r, g, b, a):
    return f'fill="rgb({int(float(r)*255)},{int(float(g)*255)},{int(float(b)*255)})" fill-opacity="{float(a):.4f}"'

def stroke(r, g, b, a, w):
    return (f'fill="none" stroke="rgb({int(float(r)*255)},{int(float(g)*255)},{int(float(b)*255)})" '
            f'stroke-opacity="{float(a):.4f}" stroke-width="{px(w):.4f}" stroke-linecap="butt" '
            f'stroke-linejoin="miter" stroke-miterlimit="1.5"')

def points(vals):
    xy = [float(v) for v in vals]
    return " ".join(f"{px(xy[i]):.4f},{px(xy[i+1]):.4f}" for i in range(0, len(xy), 2))

out = ['<svg xmlns="http://www.w3.org/2000/svg" width="240" height="180" viewBox="0 0 240 180">']
for line in open(sys.argv[1]):
    f = line.split()
    if not f or f[0].startswith("#"):
        continue
    kind = f[0]
    if kind == "polyline":
        w, c, p = float(f[1]), f[2:6], f[6:]
        out.append(f'<polyline points="{points(p)}" {stroke(*c, w)}/>')
    elif kind == "polygon":
        out.append(f'<polygon points="{points(f[5:])}" {colour(*f[1:5])} fill-rule="evenodd"/>')
    elif kind == "ellipse":
        cx, cy, w, h, rot = map(float, f[1:6])
        out.append(f'<ellipse cx="0" cy="0" rx="{px(w/2):.4f}" ry="{px(h/2):.4f}" {colour(*f[6:10])} '
                   f'transform="translate({px(cx):.4f} {px(cy):.4f}) rotate({math.degrees(rot):.6f})"/>')
    elif kind == "ellipse_outline":
        cx, cy, w, h, rot, lw = map(float, f[1:7])
        out.append(f'<ellipse cx="0" cy="0" rx="{px(w/2):.4f}" ry="{px(h/2):.4f}" {stroke(*f[7:11], lw)} '
                   f'transform="translate({px(cx):.4f} {px(cy):.4f}) rotate({math.degrees(rot):.6f})"/>')
    elif kind == "arc":
        cx, cy, w, h, a0, a1, lw = map(float, f[1:8])
        rx, ry = px(w / 2), px(h / 2)
        # Clockwise from up: the device angle from +x is the canvas angle − 90°.
        def at(a):
            t = a - math.pi / 2
            return px(cx) + rx * math.cos(t), px(cy) + ry * math.sin(t)
        x0, y0 = at(a0)
        x1, y1 = at(a1)
        large = 1 if (a1 - a0) % (2 * math.pi) > math.pi else 0
        out.append(f'<path d="M {x0:.4f} {y0:.4f} A {rx:.4f} {ry:.4f} 0 {large} 1 {x1:.4f} {y1:.4f}" '
                   f'{stroke(*f[8:12], lw)}/>')
    elif kind == "rings":
        rings = " ".join(line.split("|")[1:]).split()
        parts = line.split("|")
        d = ""
        for part in parts[1:]:
            d += "M " + " L ".join(points(part.split()).split()) + " Z "
        out.append(f'<path d="{d}" {colour(*f[1:5])} fill-rule="evenodd"/>')
    elif kind == "pattern":
        c = f[1:5]
        out.append('<defs><pattern id="tile" patternUnits="userSpaceOnUse" width="2" height="2">'
                   f'<rect x="0" y="0" width="1" height="1" {colour(*c)}/></pattern></defs>')
        out.append(f'<polygon points="{points(f[5:])}" fill="url(#tile)" fill-rule="evenodd"/>')
out.append("</svg>")
print("\n".join(out))
