#!/usr/bin/env python3
# Makes line_values_utm31_wgs84.txt: grid points on WGS 84 UTM zone 31 N, their
# exact geographic images (TransverseMercatorProj -r -k 0.9996 -l 3 -p 9) and
# the geodesics between pairs (GeodSolve -i -p 9, WGS 84), GeographicLib 2.1.2.
# Run: python3 make_line_reference.py > line_values_utm31_wgs84.txt
import math, subprocess

def run(cmd, text):
    return subprocess.run(cmd, input=text, capture_output=True, text=True, check=True).stdout.split()

def geo(e, n):
    lat, lon, gam, k = run(["TransverseMercatorProj", "-r", "-k", "0.9996", "-l", "3", "-p", "9"], f"{e - 500000.0} {n}\n")
    return lat, lon

def line(tag, e1, n1, e2, n2):
    la1, lo1 = geo(e1, n1)
    la2, lo2 = geo(e2, n2)
    azi1, azi2, s12 = run(["GeodSolve", "-i", "-p", "9"], f"{la1} {lo1} {la2} {lo2}\n")
    print(f"{tag} {e1!r} {n1!r} {e2!r} {n2!r} {la1} {lo1} {la2} {lo2} {azi1} {azi2} {s12}")

print("# made by: python3 make_line_reference.py (TransverseMercatorProj -r -k 0.9996 -l 3 -p 9; GeodSolve -i -p 9)")
print("# tag E1 N1 E2 N2 (m) lat1 lon1 lat2 lon2 (deg) azi1 azi2 (deg, forward at each end) s12 (m)")
t = math.radians(60.0)
e1, n1 = 710000.0, 5540000.0
line("long", e1, n1, e1 + 250.0 * math.sin(t), n1 + 250.0 * math.cos(t))
t = math.radians(30.0)
e1, n1 = 630000.0, 5540000.0
e2, n2 = e1 + 150.0 * math.sin(t), n1 + 150.0 * math.cos(t)
line("short", e1, n1, e2, n2)
me, mn = (e1 + e2) / 2, (n1 + n2) / 2
line("chord", me - 100.0 * math.sin(t), mn - 100.0 * math.cos(t), me + 100.0 * math.sin(t), mn + 100.0 * math.cos(t))
t2 = t + math.pi / 2
line("cross", me - 100.0 * math.sin(t2), mn - 100.0 * math.cos(t2), me + 100.0 * math.sin(t2), mn + 100.0 * math.cos(t2))
