#!/usr/bin/python3
# Writes site.dxf, the drawing the exchange tests read: points, a line, an
# LWPOLYLINE with an elevation and a bulge, a 3D polyline, a text and a block
# insert on three layers with colours. Run by hand: /usr/bin/python3 make_site_dxf.py
import ezdxf

doc = ezdxf.new("R2000")
doc.layers.add("SURVEY", color=1)    # blue
doc.layers.add("TERRAIN", color=3)   # green
doc.layers.add("NOTES", color=5)     # blue (ACI 5)
block = doc.blocks.new(name="MARKER")
block.add_circle((0, 0), radius=0.5)
msp = doc.modelspace()
msp.add_point((100.0, 200.0, 5.0), dxfattribs={"layer": "SURVEY", "color": 1})
msp.add_point((110.0, 205.0, 6.5), dxfattribs={"layer": "SURVEY", "color": 2})
msp.add_line((0.0, 0.0, 0.0), (50.0, 10.0, 0.0), dxfattribs={"layer": "SURVEY", "color": 6})
msp.add_lwpolyline([(0.0, 0.0, 0.0, 0.0, 0.0), (20.0, 0.0, 0.0, 0.0, 1.0), (20.0, 20.0, 0.0, 0.0, 0.0)],
                   format="xyseb", dxfattribs={"layer": "TERRAIN", "elevation": 12.5, "color": 4})
msp.add_polyline3d([(1.0, 2.0, 3.0), (4.0, 6.0, 7.5), (10.0, 6.0, 9.25)], dxfattribs={"layer": "TERRAIN"})
msp.add_text("Pier 7", dxfattribs={"layer": "NOTES", "height": 2.5, "insert": (30.0, 40.0, 0.0), "color": 7})
msp.add_blockref("MARKER", (60.0, 70.0, 0.0), dxfattribs={"layer": "NOTES", "color": 2})
doc.saveas("site.dxf")
