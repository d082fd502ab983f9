#!/usr/bin/python3
# Reference vertices of a geodesic radius circle: 1000 m about (lon 10, lat 50) degrees on
# WGS 84, for the azimuths -pi, -pi + pi/64, ... below pi (129), from GeodSolve (GeographicLib 2.1).
# Run: /usr/bin/python3 make_radius_circle.py > radius_circle.txt
# Each line: lon lat (degrees).
import math
import subprocess

step = 0.04908738521234052
azimuths = []
a = -math.pi
while a < math.pi:
    azimuths.append(a)
    a += step
# Fixed notation: GeodSolve would read the e of an exponent as a hemisphere letter.
lines = "".join(f"50 10 {math.degrees(a):.17f} 1000\n" for a in azimuths)
out = subprocess.run(["GeodSolve", "-p", "12"], input=lines, capture_output=True, text=True, check=True).stdout
for row in out.splitlines():
    lat, lon, _ = row.split()
    print(lon, lat)
