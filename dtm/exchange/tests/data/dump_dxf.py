#!/usr/bin/python3
# Lists the entities of a DXF file as ezdxf reads them, one a line:
# TYPE|layer|colour|x,y,z;...|text (LWPOLYLINE heights its elevation, MTEXT
# its plain text, INSERT its block name); with --aci the colour as its DXF
# colour number. Run by hand:
#   /usr/bin/python3 dump_dxf.py export.dxf > export_dxf_dump.txt
#   /usr/bin/python3 dump_dxf.py carried_export.dxf > carried_export_dump.txt
#   /usr/bin/python3 dump_dxf.py --aci colours_export.dxf > colours_export_dump.txt
import sys
import ezdxf
import ezdxf.colors

aci_only = sys.argv[1] == "--aci"
doc = ezdxf.readfile(sys.argv[-1])
for e in doc.modelspace():
    t = e.dxftype()
    text = ""
    if t == "POINT":
        pts = [e.dxf.location]
    elif t == "LWPOLYLINE":
        pts = [(x, y, e.dxf.elevation) for x, y in e.get_points("xy")]
    elif t == "POLYLINE":
        pts = [v.dxf.location for v in e.vertices]
    elif t == "LINE":
        pts = [e.dxf.start, e.dxf.end]
    elif t == "MTEXT":
        pts, text = [e.dxf.insert], e.plain_text()
    elif t == "TEXT":
        pts, text = [e.dxf.insert], e.dxf.text
    elif t == "INSERT":
        pts, text = [e.dxf.insert], e.dxf.name
    else:
        pts = []
    aci = e.dxf.get("color", 256)
    if aci_only:
        colour = str(aci)
    elif e.rgb is not None:
        colour = "#%02x%02x%02x" % tuple(e.rgb)
    elif 1 <= aci <= 255:
        colour = "#%02x%02x%02x" % tuple(ezdxf.colors.aci2rgb(aci))
    else:
        colour = str(aci)
    coords = ";".join("%.6f,%.6f,%.6f" % (p[0], p[1], p[2] if len(p) > 2 else 0.0) for p in pts)
    print("%s|%s|%s|%s|%s" % (t, e.dxf.layer, colour, coords, text))
