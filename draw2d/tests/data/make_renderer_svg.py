#!/usr/bin/python3
"""The parts of the renderer's GDI+ test drawing an SVG can state (lines, an area with
a hole, a circle, two predefined icons, a block), in device pixels.

Made with:
  /usr/bin/python3 make_renderer_svg.py > renderer_scene.svg
  rsvg-convert -w 300 -h 300 -b transparent renderer_scene.svg -o renderer_scene_rsvg.png
(Debian 12, librsvg2-bin 2.54.) The test never runs rsvg-convert.

The view: world (0..100, 0..100), y up, at 1:1000 onto a 0.1 m square at 3000 px/m,
so world (x, y) is pixel (3x, 300 - 3y). Line widths are canvas metres times 3000;
lines under one pixel are one pixel wide and fade by their width (0.0003 m: 0.9)."""

def p(x, y):
    return 3.0 * x, 300.0 - 3.0 * y

def pts(v):
    return " ".join("%.4f,%.4f" % p(x, y) for x, y in v)

def rgb(r, g, b):
    return "rgb(%d,%d,%d)" % (int(r * 255), int(g * 255), int(b * 255))

out = ['<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300" viewBox="0 0 300 300">']
common = 'fill="none" stroke-linecap="butt" stroke-linejoin="miter" stroke-miterlimit="1.5"'
# The line, 0.001 m wide.
out.append('<polyline points="%s" stroke="%s" stroke-width="3" %s/>'
           % (pts([(5, 90), (40, 80), (60, 95)]), rgb(0.1, 0.2, 0.7), common))
# The area: filled minus its hole, both rings outlined 0.0003 m in black.
outer = [(10, 10), (45, 10), (45, 40), (10, 40)]
hole = [(20, 20), (30, 20), (30, 30), (20, 30)]
d = "M %s Z M %s Z" % (" L ".join(pts([v]) for v in outer), " L ".join(pts([v]) for v in hole))
out.append('<path d="%s" fill="%s" fill-opacity="0.8" fill-rule="evenodd"/>' % (d, rgb(0.9, 0.6, 0.1)))
for ring in (outer, hole):
    out.append('<polygon points="%s" stroke="black" stroke-opacity="0.9" stroke-width="1" %s/>' % (pts(ring), common))
# The circle: radius 10 world units, 0.0006 m wide.
cx, cy = p(75, 70)
out.append('<circle cx="%.4f" cy="%.4f" r="30" stroke="%s" stroke-width="1.8" %s/>' % (cx, cy, rgb(0, 0.5, 0), common))
# Predefined icons 1 (a disc) and 3 (a square), 0.0018 m across.
x, y = p(60, 50)
out.append('<circle cx="%.4f" cy="%.4f" r="2.7" fill="%s"/>' % (x, y, rgb(0.5, 0, 0.5)))
x, y = p(70, 50)
out.append('<rect x="%.4f" y="%.4f" width="5.4" height="5.4" fill="%s"/>' % (x - 2.7, y - 2.7, rgb(0.5, 0, 0.5)))
# The block: the square of its definition at (85, 90), in the block's 0.0003 m black.
sq = [(83, 88), (87, 88), (87, 92), (83, 92), (83, 88)]
out.append('<polyline points="%s" stroke="black" stroke-opacity="0.9" stroke-width="1" %s/>' % (pts(sq), common))
out.append("</svg>")
print("\n".join(out))
