#!/usr/bin/python3
"""The zmt drawings of the drawing tests and the SVG references of their pictures.

Made with (Debian 12, librsvg2-bin 2.54), in this folder:
  /usr/bin/python3 make_drawing_fixtures.py
  rsvg-convert -w 1920 -h 1080 -b white picture_fixture.svg -o picture_fixture_rsvg.png
  rsvg-convert -w 1920 -h 1080 -b white demo_line.svg -o demo_line_rsvg.png
demo.zmtline is not made here: it is the demo's own line file, written by
  build/release/tools/core-sim/core_simulator --line-file demo.zmtline
and only read here; neither is AutoPilotTrack.zmtline, the turning track the driver
wrote into the project's TEMP folder in the swath end-to-end scenario, kept with
  HVL_TEST_TMP=/tmp/track gdb -batch -ex 'break test_swath_end_to_end.cpp:99' -ex run \
    -ex 'shell find /tmp/track -name AutoPilotTrack.zmtline -exec cp {} . \;' -ex kill \
    --args build/test/tools/end-to-end/driver_swath_end_to_end_tests \
    --gtest_filter=SwathEndToEnd.StopBuildsTheTurningTrackToTheSwathLine
(the break stands in the test's TearDown, before its folder is removed). The tests never
run this script or rsvg-convert.

The zmt bytes are encoded from the stream layout alone, with the chunk helpers of
cad/tests/data/zmt/make_fixtures.py: signature 81 'ZMT' 0D 0A 1A 0A,
then chunks; a tag is four characters, the first in the most significant byte of a
little-endian u32; fixed tags ('Colr' r g b a, 'Idnr' u32, 'Size' f32 in thousandths)
have no flags or size; every other chunk is tag, u16 flags (bit 0: holds chunks; bit 1
of 'pcld': dots), u32 payload size, payload. Named colour chunks hold b g r a.

It also writes the seeds of the zmt drawing fuzz entry.
cad_fixture.zmt holds every primitive kind and the attributes the projection reads;
picture_fixture.zmt the kinds an SVG can state (lines, an arc, an area with a hole,
circles, predefined icons). The SVGs are the drawings as the drawing library puts them
into a 1920 x 1080 image: 3000 pixels per metre, so a target of 0.64 x 0.36 m; the
drawing's box fitted with k = 0.95 min(w / dx, h / dy) about the centres, y turned
downward; line widths are canvas metres times 3000 (all here are above one pixel).
"""
import math
import os
import struct
import sys

# The stream encoder of the CAD library's zmt fixtures.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cad/tests/data/zmt"))
from make_fixtures import SIGNATURE, chunk, container, f64, i32, idnr, tag, text, write  # noqa: E402


def colr(r, g, b, a=255):
    return tag("Colr") + bytes([r, g, b, a])


def size(width_m):
    return tag("Size") + struct.pack("<f", width_m * 1000.0)


def named_colour(name, r, g, b, a=255):
    return chunk(name, bytes([b, g, r, a]))


def glin(points):
    return chunk("glin", b"".join(struct.pack("<2d", *p) for p in points))


def gl3d(points):
    return chunk("gl3d", b"".join(struct.pack("<3d", *p) for p in points))


def garc(t0, t1, cx, cy, r, ccw=0):
    return chunk("garc", struct.pack("<5dB", t0, t1, cx, cy, r, ccw))


def garc3d(t0, t1, cx, cy, r, z0, z1, ccw=0):
    return chunk("garc", struct.pack("<5dB2d", t0, t1, cx, cy, r, ccw, z0, z1))


def gela(t0, t1, cx, cy, a, b, rotation, ccw=0):
    return chunk("gela", struct.pack("<7dB", t0, t1, cx, cy, a, b, rotation, ccw))


def gnur(points, knots):
    return chunk("gnur", struct.pack("<I", len(points)) + b"".join(struct.pack("<3d", *p) for p in points)
                 + struct.pack("<I", len(knots)) + struct.pack("<%dd" % len(knots), *knots))


def edge(inner):
    return chunk("edge", b"\x01" if inner else b"\x00")


TWO_PI = 2 * math.pi
SCALE = "000000|0:0000FF|100:FF0000|FFFFFF"

# --- every primitive kind ------------------------------------------------------------
def xyz(points):
    return b"".join(struct.pack("<3d", *p) for p in points)


# Drawing units are metres over some 400 x 300; the full circles of radius 999.9 and 1000
# stand in the hidden layer, so that the visible part is drawn large enough to read.
cad = SIGNATURE + container(
    "grup", idnr(1), text("name", "fixture"), named_colour("lcol", 0, 0, 128), f64("lwid", 0.0005),
    i32("styl", 0), f64("fsiz", 9.0), text("clsc", SCALE),
    # A block definition: hidden, named with the prefix.
    container("grup", idnr(2), text("name", "%%b_buoy"), i32("hide", 1),
              container("line", idnr(3), glin([(-5, -5), (5, -5), (5, 5), (-5, 5), (-5, -5)])),
              container("line", idnr(4), garc(0.0, TWO_PI, 0.0, 0.0, 2.5))),
    # Exactly the prefix: an ordinary group.
    container("grup", idnr(5), text("name", "%%b_"),
              container("line", idnr(6), glin([(0, -25), (12.5, -25)]))),
    container(
        "grup", idnr(10), text("layr", "Lines"), named_colour("lcol", 200, 0, 0), f64("lwid", 0.0008),
        f64("fsiz", 11.0),
        container("grup", idnr(11), text("name", "Nested"),
                  container("line", idnr(12), glin([(0, 0), (100, 30), (200, 15)]))),
        container("line", idnr(13), f64("comd", 50.0), glin([(0, 75), (150, 87.5)])),
        container("line", idnr(16), i32("icpl", 3),
                  gl3d([(225, 0, 1), (250, 12.5, 2)]),
                  garc(0.0, math.pi / 2, 250.0, -12.5, 25.0),
                  garc3d(math.pi / 2, math.pi, 275.0, -37.5, 25.0, 5.0, 7.0),
                  gela(0.0, math.pi, 325.0, -37.5, 25.0, 12.5, 0.25),
                  gnur([(325, -62.5, 0), (350, -37.5, 0), (375, -87.5, 0), (400, -62.5, 0)],
                       [0, 0, 0, 0, 1, 1, 1, 1])),
    ),
    container(
        "grup", idnr(20), text("layr", "Points"),
        container("icon", idnr(21), chunk("pos3", struct.pack("<3d", 25, 50, 0)), colr(0, 128, 0),
                  f64("rad1", 25.0), f64("rad2", 12.5), i32("ipre", 3), f64("icag", 0.5), f64("icar", 2.0)),
        container("icon", idnr(22), chunk("pos3", struct.pack("<3d", 100, 50, 0)), text("blkn", "%%b_buoy"),
                  f64("blka", 0.5), f64("blks", 2.0)),
        container("labl", idnr(23), chunk("pos3", struct.pack("<3d", 150, 50, 0)), colr(0, 0, 0),
                  text("text", "Label")),
    ),
    container(
        "grup", idnr(30), text("layr", "Areas"), named_colour("fcol", 230, 180, 60),
        container("area", idnr(31), edge(False), glin([(25, 100), (125, 100), (125, 200), (25, 200)]),
                  edge(True), glin([(50, 125), (100, 125), (100, 175), (50, 175)])),
        container("area", idnr(32)),
    ),
    container("pcld", idnr(40), chunk("data", xyz([(150, 150, 0.0), (162.5, 162.5, 50.0), (175, 150, 100.0)])),
              chunk("decm", struct.pack("<I", 2)), f64("lbas", 5.0), size(0.004), flags=3),
    container("tmsh", idnr(41), chunk("vtcs", xyz([(200, 150, 0), (250, 150, 50), (225, 187.5, 100)])),
              chunk("trgs", struct.pack("<3I", 0, 1, 2))),
    container("grup", idnr(50), text("layr", "Hidden"), i32("hide", 1), i32("styl", 2),
              container("line", idnr(51), glin([(0, 225), (25, 225)])),
              container("line", idnr(14), garc(0.0, TWO_PI, 175.0, 125.0, 999.9)),
              container("line", idnr(15), garc(0.0, TWO_PI, 175.0, 125.0, 1000.0))),
    container("line", idnr(52), i32("hide", 1), glin([(0, 237.5), (25, 237.5)])),
)
write("cad_fixture.zmt", cad)

# --- seeds of the zmt drawing fuzz entry (draw2d/fuzz/corpus/zmt_quick_draw) ------------
SEEDS = "../../fuzz/corpus/zmt_quick_draw/"
NAN, INF = float("nan"), float("inf")
box = glin([(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)])
seeds = {
    # A symbol that places itself, and a second that places the first.
    "self_block.zmt": container(
        "grup", container("grup", text("name", "%%b_loop"), i32("hide", 1), container("line", box),
                          container("icon", chunk("pos2", struct.pack("<2d", 5, 5)), text("blkn", "%%b_loop"))),
        container("grup", text("name", "%%b_outer"), i32("hide", 1),
                  container("icon", chunk("pos2", struct.pack("<2d", 0, 0)), text("blkn", "%%b_loop"))),
        container("icon", chunk("pos2", struct.pack("<2d", 20, 20)), text("blkn", "%%b_outer")),
        container("line", glin([(0, 0), (40, 30)]))),
    # A reference scaled to nothing, and one to a symbol that is not defined.
    "scale_zero.zmt": container(
        "grup", container("grup", text("name", "%%b_sq"), i32("hide", 1), container("line", box)),
        container("icon", chunk("pos2", struct.pack("<2d", 5, 5)), text("blkn", "%%b_sq"), f64("blks", 0.0)),
        container("icon", chunk("pos2", struct.pack("<2d", 9, 9)), text("blkn", "%%b_none"), f64("blks", -3.0)),
        container("line", glin([(0, 0), (40, 30)]))),
    "not_finite.zmt": container(
        "grup", text("clsc", SCALE),
        container("line", glin([(0, 0), (NAN, 5), (INF, -INF), (3, 4)])),
        container("line", f64("comd", NAN), glin([(0, 0), (1, 1)])),
        container("line", garc(0.0, INF, 0.0, 0.0, 5.0)),
        container("line", garc(0.0, TWO_PI, NAN, 0.0, 1e308)),
        container("line", gela(NAN, 1.0, 0.0, 0.0, INF, 1.0, 0.0)),
        container("line", gnur([(0, 0, 0), (1, 1, 0), (2, 0, 0)], [0, 0, NAN, 1, 1, 1])),
        container("line", gnur([(0, 0, 0), (1, 1, 0), (2, 0, 0)], [1, 1, 1, 0, 0, 0])),
        container("icon", chunk("pos2", struct.pack("<2d", NAN, 1)), f64("rad1", INF), i32("ipre", 2)),
        container("icon", chunk("pos2", struct.pack("<2d", 2, 2)), f64("rad1", -5.0), f64("blka", INF),
                  text("blkn", "%%b_x")),
        container("area", edge(False), glin([(0, 0), (INF, 0), (0, NAN)])),
        container("pcld", chunk("data", struct.pack("<6d", 1, 1, NAN, 2, 2, INF)), f64("lbas", INF)),
        container("line", glin([(-1e300, -1e300), (1e300, 1e300)]))),
    "bad_scale.zmt": container(
        "grup", text("clsc", "GG0000|0:0000FF|FFFFFF"),
        container("line", f64("comd", 1.0), glin([(0, 0), (1, 1)]))),
    # Two tokens make an empty scale, which a valued line cannot query.
    "empty_scale.zmt": container(
        "grup", text("clsc", "000000|FFFFFF"),
        container("line", f64("comd", 1.0), glin([(0, 0), (1, 1)])),
        container("tmsh", chunk("vtcs", struct.pack("<9d", 0, 0, 0, 1, 0, 1, 0, 1, 2)),
                  chunk("trgs", struct.pack("<3I", 0, 1, 2)))),
}
for name, body in seeds.items():
    write(SEEDS + name, SIGNATURE + body)
for name in ("cad_fixture.zmt", "picture_fixture.zmt", "demo.zmtline", "AutoPilotTrack.zmtline"):
    with open(name, "rb") as source:
        write(SEEDS + name, source.read())

# --- the picture fixture and its SVG -------------------------------------------------
NAVY, RED, GREEN, PURPLE, SAND = (20, 40, 120), (200, 30, 30), (0, 128, 0), (128, 0, 128), (230, 180, 60)
polylines = [  # vertices, colour, width (m)
    ([(0, 0), (400, 120), (800, 60), (1200, 300), (1600, 200)], NAVY, 0.0008),
    ([(0, 900), (300, 860), (600, 900)], RED, 0.0005),
]
arc = ((800.0, 450.0), 250.0, 0.0, math.pi / 2, RED, 0.0006)  # centre, radius, t0, t1 (azimuths)
area_rings = ([(100, 300), (500, 300), (500, 700), (100, 700)], [(200, 400), (400, 400), (400, 600), (200, 600)])
area_style = (SAND, (0, 0, 0), 0.0005)  # fill, outline, width
circles = [((1300.0, 600.0), 150.0, GREEN, 0.0009), ((1000.0, 750.0), 60.0, NAVY, 0.0006)]
icons = [((700.0, 250.0), 1, PURPLE), ((900.0, 250.0), 3, PURPLE)]  # position, shape, colour


def arc_point(centre, r, t):
    return centre[0] + r * math.sin(t), centre[1] + r * math.cos(t)


picture = [idnr(1), text("name", "picture")]
for k, (vs, c, w) in enumerate(polylines):
    picture.append(container("line", idnr(10 + k), colr(*c), size(w), glin(vs)))
(ac, ar, at0, at1, acol, aw) = arc
picture.append(container("line", idnr(20), colr(*acol), size(aw), garc(at0, at1, ac[0], ac[1], ar)))
picture.append(container("area", idnr(30), colr(*area_style[1]), size(area_style[2]),
                         named_colour("fcol", *area_style[0]), edge(False), glin(area_rings[0]), edge(True),
                         glin(area_rings[1])))
for k, ((cx, cy), r, c, w) in enumerate(circles):
    picture.append(container("line", idnr(40 + k), colr(*c), size(w), garc(0.0, TWO_PI, cx, cy, r)))
for k, ((x, y), shape, c) in enumerate(icons):
    picture.append(container("icon", idnr(50 + k), chunk("pos3", struct.pack("<3d", x, y, 0)), colr(*c),
                             i32("ipre", shape)))
write("picture_fixture.zmt", SIGNATURE + container("grup", *picture))

W, H, RES = 1920, 1080, 3000.0


class fit:
    """quick_draw's placing of a drawing box into the whole image."""

    def __init__(self, xs, ys):
        self.bx, self.by = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
        w, h = W / RES, H / RES
        dx, dy = max(xs) - min(xs), max(ys) - min(ys)
        s = h / dy if dx == 0 else w / dx if dy == 0 else min(w / dx, h / dy)
        self.k, self.cx, self.cy = 0.95 * s, w / 2, h / 2

    def __call__(self, x, y):
        return RES * (self.k * (x - self.bx) + self.cx), RES * (-self.k * (y - self.by) + self.cy)


def rgb(c):
    return "rgb(%d,%d,%d)" % c


def points(f, vs):
    return " ".join("%.4f,%.4f" % f(x, y) for x, y in vs)


COMMON = 'fill="none" stroke-linecap="butt" stroke-linejoin="miter" stroke-miterlimit="1.5"'


def svg(name, body):
    with open(name, "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                  % (W, H, W, H))
        out.write("\n".join(body) + "\n</svg>\n")


arc_vertices = [arc_point(ac, ar, at0 + (at1 - at0) * i / 256) for i in range(257)]
xs = [x for vs, _, _ in polylines for x, _ in vs] + [x for x, _ in arc_vertices] + [x for x, _ in area_rings[0]]
ys = [y for vs, _, _ in polylines for _, y in vs] + [y for _, y in arc_vertices] + [y for _, y in area_rings[0]]
for (cx, cy), r, _, _ in circles:
    xs += [cx - r, cx + r]
    ys += [cy - r, cy + r]
for (x, y), _, _ in icons:
    xs.append(x)
    ys.append(y)
f = fit(xs, ys)
body = []
for vs, c, w in polylines:
    body.append('<polyline points="%s" stroke="%s" stroke-width="%.4f" %s/>' % (points(f, vs), rgb(c), w * RES, COMMON))
body.append('<polyline points="%s" stroke="%s" stroke-width="%.4f" %s/>'
            % (points(f, arc_vertices), rgb(acol), aw * RES, COMMON))
d = " ".join("M %s Z" % " L ".join(points(f, [v]) for v in ring) for ring in area_rings)
body.append('<path d="%s" fill="%s" fill-rule="evenodd"/>' % (d, rgb(area_style[0])))
for ring in area_rings:
    body.append('<polygon points="%s" stroke="%s" stroke-width="%.4f" %s/>'
                % (points(f, ring), rgb(area_style[1]), area_style[2] * RES, COMMON))
for (cx, cy), r, c, w in circles:
    px, py = f(cx, cy)
    body.append('<circle cx="%.4f" cy="%.4f" r="%.4f" stroke="%s" stroke-width="%.4f" %s/>'
                % (px, py, r * f.k * RES, rgb(c), w * RES, COMMON))
# Predefined icons 1 (a disc) and 3 (a square), 0.0018 m across.
for (x, y), shape, c in icons:
    px, py = f(x, y)
    half = 0.0009 * RES
    if shape == 1:
        body.append('<circle cx="%.4f" cy="%.4f" r="%.4f" fill="%s"/>' % (px, py, half, rgb(c)))
    else:
        body.append('<rect x="%.4f" y="%.4f" width="%.4f" height="%.4f" fill="%s"/>'
                    % (px - half, py - half, 2 * half, 2 * half, rgb(c)))
svg("picture_fixture.svg", body)

# The demo's line: (500000, 5760000) to (500000, 5762000), the default width 0.0003 m, which
# the canvas draws one pixel wide at 0.9 of its opacity.
f = fit([500000.0, 500000.0], [5760000.0, 5762000.0])
svg("demo_line.svg", ['<polyline points="%s" stroke="black" stroke-opacity="0.9" stroke-width="1" %s/>'
                      % (points(f, [(500000.0, 5760000.0), (500000.0, 5762000.0)]), COMMON)])
