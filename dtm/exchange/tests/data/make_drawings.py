#!/usr/bin/python3
# Writes the small DXF drawings of the exchange tests and, read back with
# ezdxf, the records each should give (*_expected.txt, one entity a line:
# TYPE|layer|colour|x,y,z;...|text|extra; colour "#rrggbb" from the entity's
# own colour number or true colour, "256" by layer; the extra of a TEXT or
# MTEXT its rotation and height):
#   truncated.dxf   40 points cut off in the middle of the entities
#   damaged.dxf     the same drawing with a blank line in its 21st point
#   carried.dxf     R2000: arcs, a rotated text and coloured layers with
#                   umlauts, block inserts with colours and attributes, a
#                   spline GDAL reads and one it leaves out (fit points only)
#   r12.dxf         R12 (no subclass markers): a flat and a rising 3D
#                   polyline, a 2D polyline at an elevation
#   colours.dxf     a layer of each DXF colour number 1..255 with a line by
#                   layer, and on layer RED (1) lines of colour 7, true
#                   colour black and white, colour 18 and by layer;
#                   colours_expected.txt also holds, per colour number, the
#                   colour GDAL gives it (ogrinfo) and the EGA colour it is
#                   to become (squared RGB in single precision over EGA
#                   1..15, 0 meaning "the layer's"; 7, white on dark and
#                   black on light backgrounds, EGA 15), and that of
#                   true colour black and white
#   tilted.dxf      2D polylines in planes of other extrusions than
#                   (0, 0, 1), at elevations; one in the plain plane
#   texts.dxf       texts and MTEXTs whose words hold "s:" and "a:"
#   encoding_r2018.dxf, encoding_r2000.dxf
#                   a layer "Höhe" (1), a text "Maß 5°" and an MTEXT in
#                   UTF-8 (R2018) and in Windows-1252 (R2000)
#   binary.dxf      a binary DXF (which GDAL 3.6 does not read)
#   no_eof.dxf      40 points, the file cut after its ENTITIES section
#   nul_value.dxf   40 points, a NUL byte in a value of the 21st
#   bad_code.dxf    40 points, group code -5 in the 40th
#   comments.dxf    block inserts whose attribute values make comments of
#                   255 and 256 bytes
#   text_sizes.dxf  TEXT and MTEXT heights and angles of five significant
#                   digits (MTEXT by rotation and by direction 11/21), a
#                   text whose words begin with a quote
#   r12_handles.dxf, r12_no_handles.dxf
#                   one R12 drawing with entity handles and without
#                   ($HANDLING 0), layers RED, WHITE7 and 0 (colour 3)
#   shape_*.dxf     the same drawing, handles or none, names in lower case,
#                   a UTF-8 byte order mark (ezdxf reads none of these:
#                   ogrinfo's reading only)
#   cp1251.dxf      R2000 in code page 1251, layers 'Дома' (1) and 'Реки' (5)
#   encoding_r2007.dxf  as encoding_r2018.dxf, of AC1021 itself
#   layer0.dxf      the drawing's layer 0 of colour 1
#   left_out.dxf    by hand, without handles: entities GDAL makes no feature
#                   of before others of their kind and layer
#   mtext_embedded.dxf  an MTEXT with an embedded object (AutoCAD 2018's 101)
#   dimensions.dxf  DIMENSIONs of own colours and by layer, a LINE, an MTEXT
#   left_out_kinds.dxf, many_left_out.dxf
#                   3DSOLID, REGION, BODY, ARC_DIMENSION and 5,000 XLINEs,
#                   which GDAL makes no feature of, before LINEs
#   escapes.dxf, codepage_name_case.dxf, codepage_value_case.dxf, layer_case.dxf
#                   names with \U+ escapes, $dwgcodepage and ansi_1252 in
#                   lower case, an entity's layer spelt in another case
#   texts_more.dxf  an ATTDEF in the ENTITIES section, an MLEADER whose words
#                   hold a quote
#   no_section.dxf  by hand: entities after "0 ENDSEC" / "2 ENTITIES"
#   order_spline.dxf, order_single_vertex.dxf, order_array.dxf
#                   a SPLINE GDAL cannot read before a CIRCLE on another
#                   layer, a one-vertex LWPOLYLINE, a 2 x 1 array INSERT
#   duplicate_handles.dxf, empty_handles.dxf, tilde_handles.dxf
#                   every handle twice; empty handles and handles with
#                   blanks; handles that begin with tildes among entities
#                   without one
#   control_bytes.dxf  texts holding control bytes GDAL and ezdxf read
#   left_out_crlf.dxf  left_out.dxf with its lines ended by CR LF
#   eof_no_line_end.dxf, eof_no_line_end_crlf.dxf, eof_no_line_end_cr.dxf
#                   one LINE, the last line EOF without a line end (LF with
#                   handles, CR LF and CR without)
#   left_out_repeated.dxf  entities GDAL makes no feature of, each before an
#                   entity of its handle
#   long_handles.dxf  handles of more than the 256 bytes GDAL holds
#   tilde_neighbours.dxf, dimension_shared_handle.dxf
#                   handles "~~0", "~~1", ... beside entities without one; a
#                   LINE of a DIMENSION's handle after it
# Each *_ogrinfo.txt is GDAL's reading of the drawing (the command on its
# first line), to compare with ezdxf's.
# Run by hand in this folder: /usr/bin/python3 make_drawings.py [name ...]
# (only the named fixtures: cut, carried, r12, colours, tilted, texts,
# encoding, binary, comments, text_sizes, r12_shapes, cp1251,
# encoding_r2007, layer0, left_out, mtext_embedded, dimensions,
# left_out_kinds, names, texts_more, no_section, order, handles,
# control_bytes, eof, left_out_repeated, long_handles, neighbours)
import math
import os
import re
import subprocess
import sys

import ezdxf
import ezdxf.colors
import ezdxf.math
import ezdxf.recover
import ezdxf.render.mleader
import ezdxf.sections.classes
import numpy

# The same bytes on every run, whatever Python's hash seed: ezdxf writes the
# time of the run and new GUIDs into each drawing unless told to write fixed
# ones, and registers the CLASS entries of the entity types in use in the
# order of a set of their names, which the hash seed decides. The names are
# handed to it sorted; what comes before them keeps ezdxf's own order.
ezdxf.options.write_fixed_meta_data_for_testing = True
_add_required_classes = ezdxf.sections.classes.ClassesSection.add_required_classes


def add_required_classes_sorted(self, dxfversion):
    if self.doc is None:
        return _add_required_classes(self, dxfversion)
    entitydb = self.doc.entitydb
    in_use = entitydb.dxf_types_in_use
    entitydb.dxf_types_in_use = lambda: sorted(in_use())
    try:
        return _add_required_classes(self, dxfversion)
    finally:
        del entitydb.dxf_types_in_use


ezdxf.sections.classes.ClassesSection.add_required_classes = add_required_classes_sorted


# Named on the command line, only those fixtures are made again.
WANTED = set(sys.argv[1:])


def make(name):
    return not WANTED or name in WANTED


def colour(e):
    if e.rgb is not None:
        return "#%02x%02x%02x" % tuple(e.rgb)
    aci = e.dxf.get("color", 256)
    if 1 <= aci <= 255:
        return "#%02x%02x%02x" % tuple(ezdxf.colors.aci2rgb(aci))
    return str(aci)


def xyz(points):
    return ";".join("%.9f,%.9f,%.9f" % (p[0], p[1], p[2] if len(p) > 2 else 0.0) for p in points)


def dump(name, doc=None, extra=(), encoding=None, every=False):
    """every: also the entity types the older fixtures leave out (ATTDEF and
    MULTILEADER with their text, height and rotation; any other type by its
    layer and colour)."""
    doc = doc or ezdxf.readfile(name, encoding=encoding)
    lines = []
    for layer in doc.layers:
        aci = abs(layer.dxf.color)
        rgb = layer.rgb if layer.rgb is not None else ezdxf.colors.aci2rgb(aci)
        lines.append("LAYER|%s|#%02x%02x%02x|||" % (layer.dxf.name, *rgb))
    for e in doc.modelspace():
        t = e.dxftype()
        head = "%s|%s|%s" % (t, e.dxf.layer, colour(e))
        if t == "ARC":
            c = e.dxf.center
            lines.append("%s|%s||%.9f" % (head, xyz([e.start_point, e.end_point, c]), e.dxf.radius))
        elif t == "TEXT":
            lines.append("%s|%s|%s|%.9f,%.9f" % (head, xyz([e.dxf.insert]), e.dxf.text, e.dxf.rotation,
                                                 e.dxf.height))
        elif t == "INSERT":
            attribs = "; ".join("%s=%s" % (a.dxf.tag, a.dxf.text) for a in e.attribs)
            lines.append("%s|%s|%s|%s" % (head, xyz([e.dxf.insert]), e.dxf.name, attribs))
        elif t == "MTEXT":
            lines.append("%s|%s|%s|%.9f,%.9f" % (head, xyz([e.dxf.insert]), e.plain_text(),
                                                 e.get_rotation(), e.dxf.char_height))
        elif t == "POLYLINE":
            kind = "3D" if e.is_3d_polyline else "2D"
            pts = [v.dxf.location for v in e.vertices]
            if kind == "2D":
                # In the polyline's own plane at its elevation, to world coordinates.
                ocs = e.ocs()
                pts = [ocs.to_wcs((p[0], p[1], e.dxf.elevation[2])) for p in pts]
            lines.append("%s|%s|%s|" % (head, xyz(pts), kind))
        elif t == "SPLINE":
            kind = "control" if e.control_point_count() else "fit"
            lines.append("%s||%s|" % (head, kind))
        elif t == "POINT":
            lines.append("%s|%s||" % (head, xyz([e.dxf.location])))
        elif t == "LINE":
            lines.append("%s|%s||" % (head, xyz([e.dxf.start, e.dxf.end])))
        elif t == "CIRCLE":
            lines.append("%s|%s||%.9f" % (head, xyz([e.dxf.center]), e.dxf.radius))
        elif t in ("SOLID", "3DFACE"):
            lines.append("%s|%s||" % (head, xyz([e.dxf.get("vtx%d" % k) for k in range(4) if e.dxf.hasattr("vtx%d" % k)])))
        elif every and t == "ATTDEF":
            lines.append("%s|%s|%s|%.9f,%.9f" % (head, xyz([e.dxf.insert]), e.dxf.text, e.dxf.rotation,
                                                 e.dxf.height))
        elif every and t == "MULTILEADER":
            mtext = e.context.mtext
            lines.append("%s|%s|%s|%.9f,%.9f" % (head, xyz([mtext.insert]), mtext.default_content, 0.0,
                                                 e.context.char_height))
        elif every and t == "LWPOLYLINE":
            lines.append("%s|%s||" % (head, xyz([(p[0], p[1], 0.0) for p in e.get_points("xy")])))
        elif every:
            lines.append("%s|||" % head)
    with open(name.replace(".dxf", "_expected.txt"), "w", encoding="utf-8") as out:
        out.write("# %s read by ezdxf %s (make_drawings.py)\n" % (name, ezdxf.__version__))
        out.write("\n".join(lines + list(extra)) + "\n")




def ogrinfo(name, *config):
    command = ["ogrinfo", "-ro", "-al", "-q"] + [a for c in config for a in ("--config",) + c] + [name]
    run = subprocess.run(command, capture_output=True, text=True)
    with open(name.replace(".dxf", "_ogrinfo.txt"), "w", encoding="utf-8") as out:
        out.write("# " + " ".join(command) + " (make_drawings.py)\n")
        out.write(run.stdout + run.stderr)
    return run.stdout


# Truncated and damaged: 40 points, as GDAL cannot read them to their end.
if make("cut"):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(40):
        msp.add_point((i, 2.0 * i, 0.5 * i), dxfattribs={"layer": "P"})
    doc.saveas("whole.dxf")
    text = open("whole.dxf", encoding="cp1252").read()
    lines = text.split("\n")
    points = [k for k, line in enumerate(lines) if line == "POINT"]
    with open("truncated.dxf", "w", encoding="cp1252", newline="") as out:
        out.write("\n".join(lines[: points[20] + 7]) + "\n")
    damaged = list(lines)
    damaged.insert(points[20] + 3, "")
    with open("damaged.dxf", "w", encoding="cp1252", newline="") as out:
        out.write("\n".join(damaged))
    # Cut after the ENTITIES section: what follows it and the end marker missing.
    entities_end = next(k for k in range(points[-1], len(lines)) if lines[k] == "ENDSEC")
    with open("no_eof.dxf", "w", encoding="cp1252", newline="") as out:
        out.write("\n".join(lines[: entities_end + 1]) + "\n")
    # Whole, but a NUL byte in the x of the 21st point, and group code -5 in the 40th.
    nul = list(lines)
    x21 = next(k for k in range(points[20], len(lines)) if lines[k].strip() == "10") + 1
    nul[x21] = nul[x21][:1] + "\0" + nul[x21][1:]
    with open("nul_value.dxf", "w", encoding="cp1252", newline="") as out:
        out.write("\n".join(nul))
    bad = list(lines)
    z40 = next(k for k in range(points[39], len(lines)) if lines[k].strip() == "30")
    bad[z40] = " -5"
    with open("bad_code.dxf", "w", encoding="cp1252", newline="") as out:
        out.write("\n".join(bad))
    ogrinfo("nul_value.dxf")
    ogrinfo("bad_code.dxf")
    os.remove("whole.dxf")

# What a DXF carries.
if make("carried"):
    doc = ezdxf.new("R2000")
    doc.layers.add("Höhe", color=3)
    doc.layers.add("BLK", color=5)
    doc.layers.add("LINES", color=30)
    block = doc.blocks.new(name="MARK")
    block.add_circle((0, 0), radius=0.5)
    block.add_attdef("PNO", (0.5, 0.5), dxfattribs={"height": 0.3})
    block.add_attdef("DEPTH", (0.5, -0.5), dxfattribs={"height": 0.3})
    msp = doc.modelspace()
    msp.add_arc((0, 0, 2.5), 10, 10, 80, dxfattribs={"layer": "Höhe"})
    msp.add_arc((50, 0), 5, 350, 20, dxfattribs={"layer": "LINES", "color": 6})
    msp.add_text("Straße", dxfattribs={"layer": "Höhe", "height": 2, "rotation": 45, "insert": (5, 6)})
    marked = msp.add_blockref("MARK", (10, 20, 1), dxfattribs={"layer": "BLK", "color": 1, "rotation": 30})
    marked.add_auto_attribs({"PNO": "P17", "DEPTH": "4.25 m"})
    msp.add_blockref("MARK", (30, 40, 0), dxfattribs={"layer": "BLK"})
    msp.add_line((0, 0), (5, 5), dxfattribs={"layer": "LINES"})
    msp.add_spline(fit_points=[(0, 0), (10, 5), (20, 0), (30, 5)], dxfattribs={"layer": "BLK"})
    spline = msp.add_spline(dxfattribs={"layer": "Höhe"})
    spline.set_open_uniform([(0, 0), (10, 10), (20, 0), (30, 10)], degree=3)
    doc.saveas("carried.dxf")
    dump("carried.dxf")

if make("r12"):
    doc = ezdxf.new("R12")
    doc.layers.add("L3", color=2)
    msp = doc.modelspace()
    msp.add_polyline3d([(0, 0, 5), (10, 0, 5), (10, 10, 5)], dxfattribs={"layer": "L3"})
    msp.add_polyline3d([(0, 0, 1), (10, 0, 2)], dxfattribs={"layer": "L3"})
    flat = msp.add_polyline2d([(0, 0), (20, 0), (20, 20)], dxfattribs={"layer": "L3", "color": 4})
    flat.dxf.elevation = (0, 0, 7.5)
    doc.saveas("r12.dxf")
    dump("r12.dxf")


# Colours: a layer of every DXF colour number, and own colours on a coloured layer.
if make("colours"):
    def ega_of(rgb):
        """The EGA index 1..15 nearest to rgb as the importer finds it: squared
        distance of red, green and blue in single precision, in that order of
        additions; a tie keeps the lower index."""
        ega = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
        f = numpy.float32
        channels = lambda v: [f((v >> s) & 255) / f(255) for s in (16, 8, 0)]
        c = channels(rgb)
        best, best_d = 0, f(numpy.finfo(numpy.float32).max)
        for i in range(1, 16):
            p = channels(ega[i])
            dr, dg, db = p[0] - c[0], p[1] - c[1], p[2] - c[2]
            d = (dr * dr + dg * dg) + db * db
            if d == 0:
                return i
            if d < best_d:
                best, best_d = i, d
        return best


    doc = ezdxf.new("R2004")  # true colours since R2004
    msp = doc.modelspace()
    for aci in range(1, 256):
        doc.layers.add("ACI%d" % aci, color=aci)
        msp.add_line((0, aci), (10, aci), dxfattribs={"layer": "ACI%d" % aci})
    doc.layers.add("RED", color=1)
    msp.add_line((20, 0), (30, 0), dxfattribs={"layer": "RED", "color": 7})
    msp.add_line((20, 1), (30, 1), dxfattribs={"layer": "RED", "true_color": 0x000000})
    msp.add_line((20, 2), (30, 2), dxfattribs={"layer": "RED", "true_color": 0xFFFFFF})
    msp.add_line((20, 3), (30, 3), dxfattribs={"layer": "RED", "color": 18})
    msp.add_line((20, 4), (30, 4), dxfattribs={"layer": "RED"})
    doc.saveas("colours.dxf")
    gdal = {}
    handle = None
    for line in ogrinfo("colours.dxf").splitlines():
        m = re.match(r"\s*Layer \(String\) = (\S+)", line)
        if m:
            handle = m.group(1)
        m = re.match(r"\s*Style = PEN\(c:#([0-9a-f]{6})\)", line)
        if m and handle:
            gdal.setdefault(handle, int(m.group(1), 16))
    rows = []
    for aci in range(1, 256):
        rgb = gdal["ACI%d" % aci]
        rows.append("ACI|%d|#%02x%02x%02x|#%06x|%d" % (aci, *ezdxf.colors.aci2rgb(aci), rgb, 15 if aci == 7 else ega_of(rgb)))
    for rgb in (0x000000, 0xFFFFFF):
        rows.append("RGB|#%06x|||%d" % (rgb, ega_of(rgb)))
    dump("colours.dxf", extra=rows)

# 2D polylines in tilted planes: vertices in the polyline's own coordinates
# at its elevation.
if make("tilted"):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for layer, extrusion, elevation in (("TILTED", (0, 0.6, 0.8), 5.0), ("FLIPPED", (0, 0, -1), 5.0),
                                        ("OBLIQUE", (1, 1, 1), 2.0), ("PLAIN", (0, 0, 1), 7.5)):
        line = msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs={"layer": layer, "extrusion": extrusion})
        line.dxf.elevation = (0, 0, elevation)
        for v in line.vertices:
            v.dxf.location = (v.dxf.location[0], v.dxf.location[1], elevation)
    doc.saveas("tilted.dxf")
    dump("tilted.dxf")
    ogrinfo("tilted.dxf")

# Texts whose words look like style parameters.
if make("texts"):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_text("Area: 25 m2", dxfattribs={"layer": "T", "height": 2.5, "insert": (0, 0)})
    msp.add_text("Points: 7", dxfattribs={"layer": "T", "height": 2.5, "insert": (0, 10)})
    msp.add_text("5 overlapping rectangles: lines", dxfattribs={"layer": "T", "height": 1.75, "rotation": 30,
                                                                "insert": (0, 20)})
    msp.add_text('He said "a:5" \\ s:9', dxfattribs={"layer": "T", "height": 1.5, "rotation": 300, "insert": (0, 30)})
    msp.add_mtext("Pitch a: 45, spans: 3", dxfattribs={"layer": "T", "char_height": 4, "rotation": 12,
                                                      "insert": (0, 40)})
    doc.saveas("texts.dxf")
    dump("texts.dxf")
    ogrinfo("texts.dxf")

# One drawing in R2018 (UTF-8) and in R2000 (Windows-1252).
if make("encoding"):
    for version in ("R2018", "R2000"):
        doc = ezdxf.new(version)
        doc.layers.add("Höhe", color=1)
        msp = doc.modelspace()
        msp.add_text("Maß 5°", dxfattribs={"layer": "Höhe", "height": 2, "insert": (1, 2)})
        msp.add_mtext("Grüße 3°", dxfattribs={"layer": "Höhe", "char_height": 2, "insert": (1, 5)})
        name = "encoding_%s.dxf" % version.lower()
        doc.saveas(name)
        dump(name)
        ogrinfo(name, ("DXF_ENCODING", "UTF-8")) if version == "R2018" else ogrinfo(name)

# A binary DXF.
if make("binary"):
    doc = ezdxf.new("R2000")
    doc.modelspace().add_point((1, 2, 3), dxfattribs={"layer": "P"})
    doc.saveas("binary.dxf", fmt="bin")
    dump("binary.dxf")
    ogrinfo("binary.dxf")

# Block inserts whose attribute values make comments "TAG=value" of 255 and
# 256 bytes.
if make("comments"):
    doc = ezdxf.new("R2000")
    block = doc.blocks.new(name="NOTE")
    block.add_point((0, 0))
    block.add_attdef("TEXT", (0, 0))
    msp = doc.modelspace()
    for k, size in enumerate((255, 256)):
        insert = msp.add_blockref("NOTE", (k, 0), dxfattribs={"layer": "C"})
        insert.add_auto_attribs({"TEXT": "x" * (size - len("TEXT="))})
    doc.saveas("comments.dxf")
    dump("comments.dxf")


# Text heights and angles of five significant digits, which GDAL's style
# string rounds to three: TEXTs, MTEXTs by rotation (50) and by direction
# (11/21), and a text whose words begin with a quote.
if make("text_sizes"):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for k, (height, rotation) in enumerate(((1.2345, 1.2345), (12.345, 12.345), (0.12345, 123.45),
                                            (2.5, 359.99), (2.5, 271.75))):
        msp.add_text("T%d" % k, dxfattribs={"layer": "T", "height": height, "rotation": rotation,
                                            "insert": (0, 10 * k)})
    msp.add_mtext("M rotated", dxfattribs={"layer": "T", "char_height": 2.3456, "rotation": 41.4589,
                                           "insert": (50, 0)})
    angle = math.radians(314.4436)
    msp.add_mtext("M directed", dxfattribs={"layer": "T", "char_height": 0.98765, "insert": (50, 10),
                                            "text_direction": (math.cos(angle), math.sin(angle), 0)})
    msp.add_text('"s:8" quoted', dxfattribs={"layer": "T", "height": 2, "insert": (50, 20)})
    doc.saveas("text_sizes.dxf")
    dump("text_sizes.dxf")
    ogrinfo("text_sizes.dxf")


def without_handles(text):
    """The drawing as R12 writers without entity handles write it: no group
    5 or 105, no $HANDSEED, $HANDLING 0."""
    pairs = text.split("\n")
    pairs = [pairs[k:k + 2] for k in range(0, len(pairs) - 1, 2)]
    out = []
    skip = False
    for code, value in pairs:
        if code.strip() == "9":
            skip = value == "$HANDSEED"
        if skip or code.strip() in ("5", "105"):
            continue
        out.append([code, value])
    for k in range(len(out) - 1):
        if out[k][1] == "$HANDLING":
            out[k + 1][1] = "     0"
    return "\n".join(c + "\n" + v for c, v in out) + "\n"


NAMES = ("SECTION", "ENDSEC", "HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS", "TABLE",
         "ENDTAB", "LAYER", "EOF")


def lower_case(text):
    """Section, table and layer-entry names in lower case (GDAL compares them
    without regard to case)."""
    lines = text.split("\n")
    for k in range(1, len(lines), 2):
        if lines[k - 1].strip() in ("0", "2") and lines[k] in NAMES:
            lines[k] = lines[k].lower()
    return "\n".join(lines)


# R12 without subclass markers, with handles and without ($HANDLING 0, as
# many R12 writers write it), and the same drawing in every shape: handles
# or none, names in upper or lower case, with or without a UTF-8 byte order
# mark. Layers RED (1), WHITE7 (7) and 0 (3); on them a LINE of colour 7, a
# CIRCLE, SOLID and 3DFACE (colour 3) as GDAL's circle.dxf, solid.dxf and
# 3dface.dxf hold them, a POINT, a 2D polyline at an elevation and a text.
if make("r12_shapes"):
    doc = ezdxf.new("R12")
    doc.layers.add("RED", color=1)
    doc.layers.add("WHITE7", color=7)
    doc.layers.get("0").color = 3
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "RED", "color": 7})
    msp.add_circle((5, 5), 2, dxfattribs={"layer": "RED"})
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)], dxfattribs={"layer": "WHITE7"})
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1)], dxfattribs={"layer": "WHITE7", "color": 3})
    msp.add_point((3, 3, 1), dxfattribs={"layer": "0"})
    flat = msp.add_polyline2d([(0, 0), (20, 0), (20, 20)], dxfattribs={"layer": "RED"})
    flat.dxf.elevation = (0, 0, 7.5)
    msp.add_text("Level 1.2345", dxfattribs={"layer": "WHITE7", "height": 1.2345, "rotation": 271.75,
                                             "insert": (4, 4)})
    doc.saveas("r12_handles.dxf")
    base = open("r12_handles.dxf", encoding="cp1252").read()
    with open("r12_no_handles.dxf", "w", encoding="cp1252", newline="") as out:
        out.write(without_handles(base))
    dump("r12_handles.dxf")
    dump("r12_no_handles.dxf")
    ogrinfo("r12_handles.dxf")
    ogrinfo("r12_no_handles.dxf")
    for handles in ("handles", "no_handles"):
        text = open("r12_%s.dxf" % handles, encoding="cp1252").read()
        for case in ("upper", "lower"):
            for bom in ("", "_bom"):
                if case == "upper" and not bom:
                    continue
                name = "shape_%s_%s%s.dxf" % (handles, case, bom)
                shaped = lower_case(text) if case == "lower" else text
                with open(name, "wb") as out:
                    out.write((b"\xef\xbb\xbf" if bom else b"") + shaped.encode("cp1252"))
                ogrinfo(name)

# An R2000 drawing in code page 1251 with two Cyrillic layers, which the
# project's ISO 8859-1 names cannot hold: 'Дома' red (1) and 'Реки' blue (5).
if make("cp1251"):
    doc = ezdxf.new("R2000")
    doc.encoding = "cp1251"
    doc.layers.add("Дома", color=1)
    doc.layers.add("Реки", color=5)
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "Дома"})
    msp.add_line((0, 5), (10, 5), dxfattribs={"layer": "Реки"})
    doc.saveas("cp1251.dxf")
    dump("cp1251.dxf")
    ogrinfo("cp1251.dxf")

# A drawing of AutoCAD 2007 (AC1021) itself, UTF-8 by the format.
if make("encoding_r2007"):
    doc = ezdxf.new("R2007")
    doc.layers.add("Höhe", color=1)
    msp = doc.modelspace()
    msp.add_text("Maß 5°", dxfattribs={"layer": "Höhe", "height": 2, "insert": (1, 2)})
    msp.add_mtext("Grüße 3°", dxfattribs={"layer": "Höhe", "char_height": 2, "insert": (1, 5)})
    doc.saveas("encoding_r2007.dxf")
    dump("encoding_r2007.dxf")
    ogrinfo("encoding_r2007.dxf", ("DXF_ENCODING", "UTF-8"))

# The drawing's own layer 0 of colour number 1, with a line on it by layer.
if make("layer0"):
    doc = ezdxf.new("R2000")
    doc.layers.get("0").color = 1
    doc.modelspace().add_line((0, 0), (10, 0), dxfattribs={"layer": "0"})
    doc.saveas("layer0.dxf")
    dump("layer0.dxf")
    ogrinfo("layer0.dxf")

# Written by hand, without handles: on layer K a SPLINE of two control
# points and no knots (colour 1), which GDAL leaves out, before a LINE of
# colour 3 elsewhere; a SPLINE of fit points only (colour 1),
# which GDAL leaves out, before a LINE of colour 3 on the same layer; a
# POINT of colour 5 and a LINE by layer; and a LINE of colour 6 after a
# POLYLINE without vertices (no feature of GDAL's either), both on layer M;
# an LWPOLYLINE of one vertex (colour 1, a point of GDAL's) before a LINE of
# colour 3 on layer N.
if make("left_out"):
    groups = ["0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC",
              "0", "SECTION", "2", "BLOCKS",
              "0", "BLOCK", "8", "0", "2", "B", "70", "0", "10", "0", "20", "0", "30", "0", "3", "B",
              "0", "POINT", "8", "0", "10", "0", "20", "0", "30", "0", "0", "ENDBLK", "8", "0",
              "0", "ENDSEC",
              "0", "SECTION", "2", "ENTITIES",
              "0", "SPLINE", "100", "AcDbEntity", "8", "K", "62", "1", "100", "AcDbSpline", "70", "8", "71", "3",
              "72", "0", "73", "2", "74", "0", "10", "5", "20", "5", "30", "0", "10", "6", "20", "7", "30", "0",
              "0", "LINE", "8", "K", "62", "3", "10", "0", "20", "0", "30", "0", "11", "10", "21", "0", "31", "0",
              "0", "SPLINE", "100", "AcDbEntity", "8", "L", "62", "1", "100", "AcDbSpline", "70", "8", "71", "3", "72", "0", "73", "0", "74", "3",
              "11", "0", "21", "0", "31", "0", "11", "5", "21", "5", "31", "0", "11", "10", "21", "0", "31", "0",
              "0", "LINE", "8", "L", "62", "3", "10", "0", "20", "0", "30", "0", "11", "10", "21", "0", "31", "0",
              "0", "POINT", "8", "L", "62", "5", "10", "1", "20", "2", "30", "3",
              "0", "LINE", "8", "L", "10", "0", "20", "5", "30", "0", "11", "10", "21", "5", "31", "0",
              "0", "POLYLINE", "8", "M", "62", "1", "66", "1", "10", "0", "20", "0", "30", "0", "0", "SEQEND",
              "0", "LINE", "8", "M", "62", "6", "10", "0", "20", "9", "30", "0", "11", "10", "21", "9", "31", "0",
              "0", "LWPOLYLINE", "100", "AcDbEntity", "8", "N", "62", "1", "100", "AcDbPolyline", "90", "1",
              "10", "5", "20", "5",
              "0", "LINE", "8", "N", "62", "3", "10", "0", "20", "0", "30", "0", "11", "10", "21", "0", "31", "0",
              "0", "ENDSEC", "0", "EOF"]
    with open("left_out.dxf", "w", newline="") as out:
        out.write("\n".join(groups) + "\n")
    dump("left_out.dxf")
    ogrinfo("left_out.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))


# The drawings of how each feature finds its entity. The import's tests read
# each with its entity handles and with them taken out and find the same
# records; their records are ezdxf's reading (ogrinfo's where ezdxf reads
# none), with DXF_INLINE_BLOCKS FALSE as the import reads them.
def reference(name, every=True):
    dump(name, every=every)
    ogrinfo(name, ("DXF_INLINE_BLOCKS", "FALSE"))


# An MTEXT of height 2.5 without rotation, and after its own groups an
# embedded object as AutoCAD 2018 writes one (11/21 its insert point, 40
# its column width 30), which are not the MTEXT's direction and height.
if make("mtext_embedded"):
    doc = ezdxf.new("R2018")
    doc.layers.add("T", color=1)
    doc.modelspace().add_mtext("Embedded", dxfattribs={"layer": "T", "char_height": 2.5, "insert": (100, 50)})
    doc.saveas("mtext_embedded.dxf")
    text = open("mtext_embedded.dxf", encoding="cp1252").read()
    at = text.index("\n  1\nEmbedded\n") + len("\n  1\nEmbedded")
    embedded = ["101", "Embedded Object", " 70", "     1", " 10", "1.0", " 20", "0.0", " 30", "0.0",
                " 11", "100.0", " 21", "50.0", " 31", "0.0", " 40", "30.0", " 41", "0.0", " 42", "12.5",
                " 43", "2.5", " 71", "     0", " 72", "     1", " 44", "30.0", " 45", "0.0", " 73", "     0",
                " 74", "     0", " 46", "0.0"]
    with open("mtext_embedded.dxf", "w", encoding="cp1252", newline="") as out:
        out.write(text[:at] + "\n" + "\n".join(embedded) + text[at:])
    reference("mtext_embedded.dxf")

# DIMENSIONs of own colours 1 and 5 and one by layer, then a LINE of colour
# 6 and an MTEXT of colour 2 and height 1.7, all on layer D (3): GDAL makes
# lines, arrow heads and a text of each dimension, and its definition
# points on layer Defpoints, each with the dimension's handle.
if make("dimensions"):
    doc = ezdxf.new("R2000", setup=True)
    doc.layers.add("D", color=3)
    msp = doc.modelspace()
    for k, own in enumerate((1, 5, 256)):
        msp.add_linear_dim(base=(0, 10 * k + 5), p1=(0, 10 * k), p2=(10, 10 * k),
                           dxfattribs={"layer": "D", "color": own}).render()
    msp.add_line((0, 40), (10, 40), dxfattribs={"layer": "D", "color": 6})
    msp.add_mtext("After", dxfattribs={"layer": "D", "color": 2, "char_height": 1.7, "insert": (0, 45)})
    doc.saveas("dimensions.dxf")
    reference("dimensions.dxf")

# Entities GDAL 3.6 makes no feature of, each of colour 1 before a LINE by
# layer on layer R (3): 3DSOLID, REGION, BODY, ARC_DIMENSION; and 5,000
# XLINEs of colour 7 on layer X (2) before a LINE of colour 7 and one by
# layer.
if make("left_out_kinds"):
    doc = ezdxf.new("R2018", setup=True)
    doc.layers.add("R", color=3)
    doc.layers.add("X", color=2)
    msp = doc.modelspace()
    red = {"layer": "R", "color": 1}
    for k, add in enumerate((msp.add_3dsolid, msp.add_region, msp.add_body)):
        # A fixed identifier, where ezdxf would make a new GUID each run.
        add(dxfattribs=dict(red, uid="{00000000-0000-0000-0000-%012d}" % (k + 1)))
        msp.add_line((0, k), (10, k), dxfattribs={"layer": "R"})
    msp.add_arc_dim_3p(base=(5, 15), center=(0, 10), p1=(5, 10), p2=(0, 15), dxfattribs=red).render()
    msp.add_line((0, 3), (10, 3), dxfattribs={"layer": "R"})
    doc.saveas("left_out_kinds.dxf")
    reference("left_out_kinds.dxf")
    doc = ezdxf.new("R2000")
    doc.layers.add("X", color=2)
    msp = doc.modelspace()
    for k in range(5000):
        msp.add_xline((0, k), (1, 0), dxfattribs={"layer": "X", "color": 7})
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "X", "color": 7})
    msp.add_line((0, 1), (10, 1), dxfattribs={"layer": "X"})
    doc.saveas("many_left_out.dxf")
    reference("many_left_out.dxf", every=False)

# Names: an R12 layer 'ΛΑΓΕΡÄÜÖ' (1), which ezdxf writes with \U+ escapes
# for what code page 1252 lacks, and GDAL 3.6 and ezdxf keep as written;
# header variables in lower case ($dwgcodepage ANSI_1251, which GDAL and
# ezdxf do not take for the code page, and ANSI_1252 spelt ansi_1252, which
# GDAL takes for code page 1252); an entity on 'roads' of the layer 'Roads'
# (1).
if make("names"):
    doc = ezdxf.new("R12")
    doc.layers.add("ΛΑΓΕΡÄÜÖ", color=1)
    doc.modelspace().add_line((0, 0), (10, 0), dxfattribs={"layer": "ΛΑΓΕΡÄÜÖ"})
    doc.saveas("escapes.dxf")
    reference("escapes.dxf")
    doc = ezdxf.new("R2000")
    doc.encoding = "cp1251"
    doc.layers.add("Дома", color=1)
    doc.modelspace().add_line((0, 0), (10, 0), dxfattribs={"layer": "Дома"})
    doc.saveas("codepage_name_case.dxf")
    text = open("codepage_name_case.dxf", encoding="cp1251").read()
    with open("codepage_name_case.dxf", "w", encoding="cp1251", newline="") as out:
        out.write(text.replace("$DWGCODEPAGE", "$dwgcodepage"))
    dump("codepage_name_case.dxf", every=True, encoding="cp1252")
    ogrinfo("codepage_name_case.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))
    doc = ezdxf.new("R2000")
    doc.layers.add("Kote–1", color=5)
    doc.modelspace().add_line((0, 0), (10, 0), dxfattribs={"layer": "Kote–1"})
    doc.saveas("codepage_value_case.dxf")
    text = open("codepage_value_case.dxf", encoding="cp1252").read()
    with open("codepage_value_case.dxf", "w", encoding="cp1252", newline="") as out:
        out.write(text.replace("ANSI_1252", "ansi_1252"))
    reference("codepage_value_case.dxf")
    doc = ezdxf.new("R2000")
    doc.layers.add("Roads", color=1)
    doc.modelspace().add_line((0, 0), (10, 0), dxfattribs={"layer": "roads"})
    doc.saveas("layer_case.dxf")
    reference("layer_case.dxf")

# Texts: an ATTDEF in the ENTITIES section of height 1.2345 and rotation
# 12.345; an MLEADER whose words hold a quote, of height 0.1875 (GDAL
# writes the quote into its style string unescaped).
if make("texts_more"):
    doc = ezdxf.new("R2018", setup=True)
    doc.layers.add("A", color=4)
    msp = doc.modelspace()
    msp.add_attdef("TAG", (1, 2), "Default", dxfattribs={"layer": "A", "height": 1.2345, "rotation": 12.345})
    leader = msp.add_multileader_mtext("Standard", dxfattribs={"layer": "A"})
    leader.set_content('Pile "P7"', char_height=0.1875)
    leader.add_leader_line(ezdxf.render.mleader.ConnectionSide.left, [(0, 0)])
    leader.build(insert=ezdxf.math.Vec2(5, 5))
    doc.saveas("texts_more.dxf")
    reference("texts_more.dxf")

# Entities after "0 ENDSEC" and "2 ENTITIES" without "0 SECTION", the shape
# of GDAL's autotest text.dxf, which GDAL reads: on layer L (3) a LINE of
# colour 7 and one by layer. ezdxf reads no entity of it.
if make("no_section"):
    groups = ["0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "1",
              "0", "LAYER", "2", "L", "70", "0", "62", "3", "6", "CONTINUOUS", "0", "ENDTAB", "0", "ENDSEC",
              "2", "ENTITIES",
              "0", "LINE", "5", "A1", "8", "L", "62", "7", "10", "0", "20", "0", "30", "0", "11", "10", "21", "0",
              "31", "0",
              "0", "LINE", "5", "A2", "8", "L", "10", "0", "20", "5", "30", "0", "11", "10", "21", "5", "31", "0",
              "0", "ENDSEC", "0", "EOF"]
    with open("no_section.dxf", "w", newline="") as out:
        out.write("\n".join(groups) + "\n")
    ogrinfo("no_section.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))

# The order of features without handles: a closed SPLINE GDAL cannot read
# (two control points, no knots) on layer A, then a CIRCLE on layer B; a
# by-layer LWPOLYLINE of one vertex on layer RED (1), a point of GDAL's;
# an INSERT of a 2 x 1 array of colour 1, then a single INSERT by layer.
if make("order"):
    doc = ezdxf.new("R2000")
    doc.layers.add("A", color=2)
    doc.layers.add("B", color=5)
    msp = doc.modelspace()
    spline = msp.add_spline(dxfattribs={"layer": "A", "color": 1})
    spline.control_points = [(0, 0, 0), (5, 5, 0)]
    spline.dxf.flags = 1 | 8
    spline.dxf.degree = 3
    msp.add_circle((0, 0), 2, dxfattribs={"layer": "B"})
    doc.saveas("order_spline.dxf")
    reference("order_spline.dxf")
    doc = ezdxf.new("R2000")
    doc.layers.add("RED", color=1)
    doc.modelspace().add_lwpolyline([(5, 5)], dxfattribs={"layer": "RED"})
    doc.saveas("order_single_vertex.dxf")
    reference("order_single_vertex.dxf")
    doc = ezdxf.new("R2000")
    doc.layers.add("I", color=3)
    block = doc.blocks.new("B")
    block.add_point((0, 0))
    msp = doc.modelspace()
    array = msp.add_blockref("B", (0, 0), dxfattribs={"layer": "I", "color": 1})
    array.grid(size=(1, 2), spacing=(5, 5))
    msp.add_blockref("B", (20, 0), dxfattribs={"layer": "I"})
    doc.saveas("order_array.dxf")
    reference("order_array.dxf")

# Handles as GDAL reads them (the last group 5 of an entity, as it stands,
# blanks and all), in R12 drawings written by hand, each entity at its own
# place (y = 10 k) with its own colour or by layer and texts of height
# 1.2345 and rotation 12.345 (GDAL's style rounds them to 1.23 and 12.3).
def r12(layers, entities, name):
    groups = ["0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC",
              "0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", str(len(layers))]
    for layer, aci in layers:
        groups += ["0", "LAYER", "2", layer, "70", "0", "62", str(aci), "6", "CONTINUOUS"]
    groups += ["0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"]
    for e in entities:
        groups += e
    groups += ["0", "ENDSEC", "0", "EOF"]
    with open(name, "w", encoding="latin-1", newline="") as out:
        out.write("\n".join(groups) + "\n")


def line(y, handles, layer="L", aci=None):
    return (["0", "LINE"] + [g for h in handles for g in ("5", h)] + ["8", layer] +
            (["62", str(aci)] if aci else []) +
            ["10", "0", "20", str(y), "30", "0", "11", "10", "21", str(y), "31", "0"])


def text(y, handles, words, height, layer="L", aci=None):
    return (["0", "TEXT"] + [g for h in handles for g in ("5", h)] + ["8", layer] +
            (["62", str(aci)] if aci else []) +
            ["10", "0", "20", str(y), "30", "0", "40", height, "50", "12.345", "1", words])


def point(y, handles, layer="L", aci=None):
    return (["0", "POINT"] + [g for h in handles for g in ("5", h)] + ["8", layer] +
            (["62", str(aci)] if aci else []) + ["10", "0", "20", str(y), "30", "0"])


# Every handle twice, the second entity of each pair by layer or of
# another colour and height than the first: LINEs, TEXTs, a POINT after a
# CIRCLE, a DIMENSION after an LWPOLYLINE, an INSERT after an MTEXT, on
# layer L (4); the first DIMENSION's parts on L too.
if make("handles"):
    doc = ezdxf.new("R2000", setup=True)
    doc.layers.add("L", color=4)
    doc.blocks.new("B").add_point((0, 0))
    msp = doc.modelspace()
    on = {"layer": "L"}
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "L", "color": 1})
    msp.add_line((0, 10), (10, 10), dxfattribs=on)
    msp.add_text("First", dxfattribs={"layer": "L", "color": 5, "height": 1.2345, "rotation": 12.345,
                                      "insert": (0, 20)})
    msp.add_text("Second", dxfattribs={"layer": "L", "height": 2.5, "insert": (0, 30)})
    msp.add_circle((0, 40), 2, dxfattribs={"layer": "L", "color": 3})
    msp.add_point((0, 50), dxfattribs=on)
    msp.add_lwpolyline([(0, 60), (10, 60), (10, 65)], dxfattribs={"layer": "L", "color": 6})
    msp.add_linear_dim(base=(0, 75), p1=(0, 70), p2=(10, 70), dxfattribs=on).render()
    msp.add_mtext("Third", dxfattribs={"layer": "L", "color": 2, "char_height": 1.7, "insert": (0, 80)})
    msp.add_blockref("B", (0, 90), dxfattribs=on)
    doc.saveas("duplicate_handles.dxf")
    lines = open("duplicate_handles.dxf", encoding="cp1252").read().split("\n")
    # The handle of each entity of the ENTITIES section (its parts' aside)
    # made that of the entity before it, for every second entity.
    start = lines.index("ENTITIES")
    k, nth, previous = start, 0, None
    while lines[k] != "ENDSEC":
        if lines[k - 1].strip() == "0" and lines[k] not in ("VERTEX", "SEQEND", "ATTRIB") and k > start:
            at = k + 2
            assert lines[at - 1].strip() == "5"
            if nth % 2:
                lines[at] = previous
            previous = lines[at]
            nth += 1
        k += 2
    with open("duplicate_handles.dxf", "w", encoding="cp1252", newline="") as out:
        out.write("\n".join(lines))
    reference("duplicate_handles.dxf")

    # Empty handles and handles with blanks, which GDAL keeps as they
    # stand: " A1", " B1", "A2 ", a blank and a TAB each one, an empty last handle
    # after a whole one none, a whole one after an empty one its own, two
    # long ones that differ in their last byte and one of 8 bytes; then
    # a SPLINE GDAL cannot read (fit points only), whose message names the
    # file's line. Layer L (2).
    spline = ["0", "SPLINE", "5", "", "100", "AcDbEntity", "8", "L", "62", "1", "100", "AcDbSpline", "70", "8", "71", "3", "72", "0", "73", "0", "74", "3",
              "11", "0", "21", "0", "31", "0", "11", "5", "21", "5", "31", "0", "11", "10", "21", "0", "31", "0"]
    r12([("L", 2)], [line(0, [""]), line(10, [" A1"], aci=1), line(20, ["A5"]), line(30, ["A2 "], aci=5),
                     text(40, [""], "Empty", "1.2345"), text(50, [" B1"], "Blank", "2.5", aci=3),
                     line(60, ["A3", ""], aci=6), point(70, ["", "A4"], aci=1), line(80, [" "], aci=3),
                     line(100, ["0123456789ABCDEF0"], aci=4), line(110, ["0123456789ABCDEF1"]),
                     line(120, ["01234567"], aci=6), spline, line(90, ["\t"])],
        "empty_handles.dxf")
    # ezdxf reads an empty handle, and one that begins with a tilde, in its
    # recover mode only.
    dump("empty_handles.dxf", doc=ezdxf.recover.readfile("empty_handles.dxf")[0], every=True)
    ogrinfo("empty_handles.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))

    # Handles of the file that begin with tildes, among entities without
    # one: "~1", "~0" and "~~2" are the entities' own.
    r12([("L", 2)], [line(0, [], aci=1), line(10, []), line(20, ["~1"], aci=5),
                     text(30, ["~0"], "Own", "1.2345", aci=3), line(40, ["~~2"], aci=6), point(50, [], aci=1)],
        "tilde_handles.dxf")
    dump("tilde_handles.dxf", doc=ezdxf.recover.readfile("tilde_handles.dxf")[0], every=True)
    ogrinfo("tilde_handles.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))

# TEXTs whose words hold a control byte GDAL and ezdxf read (0x01, 0x0B,
# 0x0C, 0x1A, 0x1B, 0x1F), on layer L (2), and a LINE after them.
if make("control_bytes"):
    r12([("L", 2)], [text(10 * k, ["%X" % (0x30 + k)], "A%cB" % c, "1.2345", aci=k + 1)
                     for k, c in enumerate((0x01, 0x0B, 0x0C, 0x1A, 0x1B, 0x1F))] +
        [line(60, ["40"], aci=1)], "control_bytes.dxf")
    reference("control_bytes.dxf")

# The drawing without handles of left_out.dxf with its lines ended by CR LF:
# GDAL's messages name the same lines.
if make("left_out"):
    with open("left_out.dxf", newline="") as source, open("left_out_crlf.dxf", "w", newline="") as out:
        out.write(source.read().replace("\n", "\r\n"))
    dump("left_out_crlf.dxf")
    ogrinfo("left_out_crlf.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))

# Drawings whose last line, EOF, has no line end after it: one LINE of
# colour 1 with its handle, lines ended by LF (eof_no_line_end.dxf); the
# same without handles, by CR LF (eof_no_line_end_crlf.dxf), and by CR
# (eof_no_line_end_cr.dxf: ezdxf reads no such file, ogrinfo's reading only).
def without_last_line_end(name, end):
    with open(name, newline="") as source:
        text = source.read()
    with open(name, "w", newline="") as out:
        out.write(text.rstrip("\n").replace("\n", end))


if make("eof"):
    r12([("L", 2)], [line(0, ["A1"], aci=1)], "eof_no_line_end.dxf")
    without_last_line_end("eof_no_line_end.dxf", "\n")
    reference("eof_no_line_end.dxf")
    r12([("L", 2)], [line(0, [], aci=1)], "eof_no_line_end_crlf.dxf")
    without_last_line_end("eof_no_line_end_crlf.dxf", "\r\n")
    reference("eof_no_line_end_crlf.dxf")
    r12([("L", 2)], [line(0, [], aci=1)], "eof_no_line_end_cr.dxf")
    without_last_line_end("eof_no_line_end_cr.dxf", "\r")
    ogrinfo("eof_no_line_end_cr.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))


# Entities GDAL makes no feature of, each followed with no feature between
# by an entity of its handle of another colour, or by layer, on layer L
# (2): an XLINE of colour 1 before a LINE of colour 5, a RAY, VIEWPORT,
# BODY, 3DSOLID, a POLYLINE without vertices, a SPLINE GDAL cannot read
# (fit points only) and a HELIX it cannot read before LINEs; an XLINE, RAY
# and 3DSOLID in a row before a TEXT; a SPLINE and a HELIX GDAL reads
# (the HELIX's own groups after its spline's) before LINEs (each takes a
# feature).
def entity(kind, handle, aci, groups=(), subclass=None):
    marks = ["100", "AcDbEntity"] if subclass else []
    return (["0", kind, "5", handle] + marks + ["8", "L", "62", str(aci)] +
            (["100", subclass] if subclass else []) + list(groups))


if make("left_out_repeated"):
    at = ["10", "0", "20", "0", "30", "0"]
    ray = at + ["11", "1", "21", "0", "31", "0"]
    fit = ["70", "8", "71", "3", "72", "0", "73", "0", "74", "3",
           "11", "0", "21", "0", "31", "0", "11", "5", "21", "5", "31", "0", "11", "10", "21", "0", "31", "0"]
    read = ["70", "8", "71", "3", "72", "8", "73", "4"] + [g for k in (0, 0, 0, 0, 1, 1, 1, 1) for g in ("40", str(k))] + \
        [g for k in range(4) for g in ("10", str(k), "20", str(90 + k * k), "30", "0")]
    # A HELIX GDAL reads, its own groups after its spline's.
    helix = (read[:read.index("10")] + [g for k in range(4) for g in ("10", str(k), "20", str(120 + k * k), "30", "0")] +
             ["100", "AcDbHelix", "90", "29", "91", "63", "10", "0", "20", "120", "30", "0", "11", "1", "21", "120",
              "31", "0", "12", "0", "22", "0", "32", "1", "40", "1", "41", "3", "42", "1", "290", "1", "280", "1"])
    r12([("L", 2)], [
        entity("XLINE", "B1", 1, ray), line(0, ["B1"], aci=5),
        entity("RAY", "B2", 1, ray), line(10, ["B2"], aci=3),
        entity("VIEWPORT", "B3", 1, at + ["40", "1", "41", "1", "69", "2"]), line(20, ["B3"], aci=6),
        entity("BODY", "B4", 1, ["70", "1"]), line(30, ["B4"]),
        entity("3DSOLID", "B5", 1, ["70", "1"]), line(40, ["B5"], aci=4),
        entity("POLYLINE", "B6", 1, ["66", "1"] + at), ["0", "SEQEND", "8", "L"], line(50, ["B6"], aci=5),
        entity("SPLINE", "B7", 1, fit, "AcDbSpline"), line(60, ["B7"], aci=3),
        entity("HELIX", "B8", 1, fit), line(70, ["B8"], aci=6),
        entity("XLINE", "B9", 1, ray), entity("RAY", "B9", 3, ray), entity("3DSOLID", "B9", 4, ["70", "1"]),
        text(80, ["B9"], "Run", "1.2345", aci=6),
        entity("SPLINE", "BA", 1, read, "AcDbSpline"), line(100, ["BA"], aci=5),
        entity("HELIX", "BB", 1, helix, "AcDbSpline"), line(140, ["BB"], aci=3)],
        "left_out_repeated.dxf")
    # ezdxf reads an R12 VIEWPORT only with its own extended data, a BODY,
    # 3DSOLID or HELIX only with its subclasses: its reading is of the
    # drawing without them.
    groups = open("left_out_repeated.dxf").read().split("\n")
    kept, skip = [], False
    for k in range(0, len(groups) - 1, 2):
        if groups[k] == "0":
            skip = groups[k + 1] in ("VIEWPORT", "BODY", "3DSOLID", "HELIX")
        if not skip:
            kept += groups[k:k + 2]
    with open("left_out_repeated.ezdxf.dxf", "w", newline="") as out:
        out.write("\n".join(kept) + "\n")
    doc = ezdxf.recover.readfile("left_out_repeated.ezdxf.dxf")[0]
    os.remove("left_out_repeated.ezdxf.dxf")
    dump("left_out_repeated.dxf", doc=doc, every=True)
    ogrinfo("left_out_repeated.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))


# Handles longer than GDAL's 256 bytes of a value (it holds their first
# 256): LINEs of handles of 300, 256 and 257 bytes, a TEXT of one of 400,
# and two LINEs whose handles differ only after their 256th byte (one
# handle as GDAL holds it), on layer L (2), some of their own colour and
# some by layer.
if make("long_handles"):
    r12([("L", 2)], [line(0, ["A" * 300], aci=1), line(10, ["B" * 256]), line(20, ["C" * 257], aci=5),
                     text(30, ["D" * 400], "Long", "1.2345", aci=3), line(40, ["E" * 256 + "1"], aci=6),
                     line(50, ["E" * 256 + "2"])],
        "long_handles.dxf")
    dump("long_handles.dxf", doc=ezdxf.recover.readfile("long_handles.dxf")[0], every=True)
    ogrinfo("long_handles.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))


# Handles of the file that copies' handles would be with one tilde fewer
# ("~~0", "~~00", "~~1", "~~2"), beside entities without one, on layer L (2): a
# LINE of colour 1 without a handle, a by-layer LINE "~~0", a TEXT of
# colour 3 without one, a by-layer LINE "~~2", a by-layer POINT "~~00", a
# by-layer TEXT "~~1".
# A DIMENSION of colour 1 followed by a LINE of its handle (colour 5) on
# layer D (4), then a LINE of its own handle by layer.
if make("neighbours"):
    r12([("L", 2)], [line(0, [], aci=1), line(10, ["~~0"]), text(20, [], "Free", "1.2345", aci=3),
                     line(30, ["~~2"]), point(40, ["~~00"]), text(50, ["~~1"], "Own", "1.2345")],
        "tilde_neighbours.dxf")
    dump("tilde_neighbours.dxf", doc=ezdxf.recover.readfile("tilde_neighbours.dxf")[0], every=True)
    ogrinfo("tilde_neighbours.dxf", ("DXF_INLINE_BLOCKS", "FALSE"))
    doc = ezdxf.new("R2000", setup=True)
    doc.layers.add("D", color=4)
    msp = doc.modelspace()
    msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0), dxfattribs={"layer": "D", "color": 1}).render()
    msp.add_line((0, 20), (10, 20), dxfattribs={"layer": "D", "color": 5})
    msp.add_line((0, 30), (10, 30), dxfattribs={"layer": "D"})
    doc.saveas("dimension_shared_handle.dxf")
    text_ = open("dimension_shared_handle.dxf", encoding="cp1252").read()
    lines = text_.split("\n")
    start = lines.index("ENTITIES")
    kinds = [k for k in range(start, len(lines)) if lines[k - 1].strip() == "0" and lines[k] in ("DIMENSION", "LINE")]
    dimension, shared = kinds[0], kinds[1]
    assert lines[dimension + 1].strip() == "5" and lines[shared + 1].strip() == "5"
    lines[shared + 2] = lines[dimension + 2]
    with open("dimension_shared_handle.dxf", "w", encoding="cp1252", newline="") as out:
        out.write("\n".join(lines))
    reference("dimension_shared_handle.dxf")
