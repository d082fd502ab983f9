#!/usr/bin/python3
# Reference forward intersections of two great circles by n-vectors (plain Python
# floats; independent of the spherical-trigonometry route the library takes).
# Run: /usr/bin/python3 make_great_circles.py > great_circles.txt
# Each line: lon1 lat1 course1 lon2 lat2 course2 lon3 lat3 (radians); lon3 is brought
# into [-pi, pi), the test compares longitudes modulo 2 pi.
import math
import random

def vec(lon, lat):
    return (math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))

def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

def dot(a, b):
    return sum(x * y for x, y in zip(a, b))

def unit(a):
    n = math.sqrt(dot(a, a))
    return tuple(x / n for x in a)

def direction(lon, lat, course):
    # East and north unit vectors at the point, combined along the course.
    east = (-math.sin(lon), math.cos(lon), 0.0)
    north = (-math.sin(lat) * math.cos(lon), -math.sin(lat) * math.sin(lon), math.cos(lat))
    return tuple(math.sin(course) * e + math.cos(course) * n for e, n in zip(east, north))

random.seed(82)
count = 0
while count < 40:
    lon1, lon2 = random.uniform(-math.pi, math.pi), random.uniform(-math.pi, math.pi)
    lat1, lat2 = random.uniform(-1.3, 1.3), random.uniform(-1.3, 1.3)
    c1, c2 = random.uniform(0, 2 * math.pi), random.uniform(0, 2 * math.pi)
    p1, p2 = vec(lon1, lat1), vec(lon2, lat2)
    d1, d2 = direction(lon1, lat1, c1), direction(lon2, lat2, c2)
    n1, n2 = cross(p1, d1), cross(p2, d2)
    x = cross(n1, n2)
    if math.sqrt(dot(x, x)) < 1e-3:
        continue
    x = unit(x)
    if dot(x, d1) < 0:
        x = tuple(-v for v in x)
    # Keep the cases where the point is forward from both, away from the boundaries.
    if dot(x, d1) < 0.05 or dot(x, d2) < 0.05 or dot(p1, p2) < -0.99:
        continue
    lon3, lat3 = math.atan2(x[1], x[0]), math.asin(x[2])
    print(" ".join(repr(v) for v in (lon1, lat1, c1, lon2, lat2, c2, lon3, lat3)))
    count += 1
