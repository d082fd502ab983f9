#!/usr/bin/python3
# Writes the small DXF drawings of the exchange tests and, read back with
# ezdxf, the records each should give (*_expected.txt, one entity a line:
# TYPE|layer|colour|x,y,z;...|text|extra; colour "#rrggbb" from the entity's
# own colour number or true colour, "256" by layer):
#   truncated.dxf   40 points cut off in the middle of the entities
#   damaged.dxf     the same drawing with a blank line in its 21st point
#   carried.dxf     R2000: arcs, a rotated text and coloured layers with
#                   umlauts, block inserts with colours and attributes, a
#                   spline GDAL reads and one it leaves out (fit points only)
#   r12.dxf         R12 (no subclass markers): a flat and a rising 3D
#                   polyline, a 2D polyline at an elevation
# Run by hand in this folder: /usr/bin/python3 make_drawings.py
import ezdxf
import ezdxf.colors


def colour(e):
    if e.rgb is not None:
        return "#%02x%02x%02x" % tuple(e.rgb)
    aci = e.dxf.get("color", 256)
    if 1 <= aci <= 255:
        return "#%02x%02x%02x" % tuple(ezdxf.colors.aci2rgb(aci))
    return str(aci)


def xyz(points):
    return ";".join("%.9f,%.9f,%.9f" % (p[0], p[1], p[2] if len(p) > 2 else 0.0) for p in points)


def dump(name):
    doc = ezdxf.readfile(name)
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
            lines.append("%s|%s|%s|%.9f" % (head, xyz([e.dxf.insert]), e.dxf.text, e.dxf.rotation))
        elif t == "INSERT":
            attribs = "; ".join("%s=%s" % (a.dxf.tag, a.dxf.text) for a in e.attribs)
            lines.append("%s|%s|%s|%s" % (head, xyz([e.dxf.insert]), e.dxf.name, attribs))
        elif t == "POLYLINE":
            kind = "3D" if e.is_3d_polyline else "2D"
            pts = [v.dxf.location for v in e.vertices]
            if kind == "2D":
                pts = [(p[0], p[1], e.dxf.elevation[2]) for p in pts]
            lines.append("%s|%s|%s|" % (head, xyz(pts), kind))
        elif t == "SPLINE":
            kind = "control" if e.control_point_count() else "fit"
            lines.append("%s||%s|" % (head, kind))
        elif t == "POINT":
            lines.append("%s|%s||" % (head, xyz([e.dxf.location])))
        elif t == "LINE":
            lines.append("%s|%s||" % (head, xyz([e.dxf.start, e.dxf.end])))
    with open(name.replace(".dxf", "_expected.txt"), "w", encoding="utf-8") as out:
        out.write("# %s read by ezdxf %s (make_drawings.py)\n" % (name, ezdxf.__version__))
        out.write("\n".join(lines) + "\n")


# Truncated and damaged: 40 points, as GDAL cannot read them to their end.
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
import os
os.remove("whole.dxf")

# What a DXF carries.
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

doc = ezdxf.new("R12")
doc.layers.add("L3", color=2)
msp = doc.modelspace()
msp.add_polyline3d([(0, 0, 5), (10, 0, 5), (10, 10, 5)], dxfattribs={"layer": "L3"})
msp.add_polyline3d([(0, 0, 1), (10, 0, 2)], dxfattribs={"layer": "L3"})
flat = msp.add_polyline2d([(0, 0), (20, 0), (20, 20)], dxfattribs={"layer": "L3", "color": 4})
flat.dxf.elevation = (0, 0, 7.5)
doc.saveas("r12.dxf")
dump("r12.dxf")
