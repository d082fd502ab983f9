#!/usr/bin/python3
"""Writes line_reference.txt: cross-track, along-track, distance to go and KP of
positions against survey lines, computed independently of the library.

Straight sections: shapely (GEOS) LineString.project / distance where the foot
point lies inside the section, the section's extended line (dot and cross
products) before the start and beyond the end of the line. Arcs: closed forms
(radial distance to the centre, angle swept from the start radius; tangent
lines beyond the ends). Positions keep at least 1 m off the line.

Run with Debian's python3 and python3-shapely:
    /usr/bin/python3 make_line_reference.py > line_reference.txt
"""
import math
import random

from shapely.geometry import LineString, Point

rng = random.Random(20240611)


def bearing(dx, dy):
    b = math.degrees(math.atan2(dx, dy))
    return b + 360.0 if b < 0 else b


class Sec:
    def __init__(self, sx, sy, ex, ey, r, skp, ekp):
        self.s, self.e, self.r, self.skp, self.ekp = (sx, sy), (ex, ey), r, skp, ekp
        dx, dy = ex - sx, ey - sy
        self.chord = math.hypot(dx, dy)
        self.u = (dx / self.chord, dy / self.chord)
        if r == 0:
            self.length = self.chord
        else:
            R = abs(r)
            self.half = math.asin(self.chord / 2 / R)
            self.length = 2 * self.half * R
            h = math.sqrt(R * R - self.chord ** 2 / 4)
            ux, uy = self.u
            px, py = (uy, -ux) if r > 0 else (-uy, ux)
            self.c = ((sx + ex) / 2 + h * px, (sy + ey) / 2 + h * py)
            # Unit tangents at the two ends (direction of travel).
            self.ts = self.tangent_at(0.0)
            self.te = self.tangent_at(2 * self.half)
        self.scale = (ekp - skp) / self.length

    def tangent_at(self, phi):
        # Tangent after turning phi radians from the start radius.
        cx, cy = self.c
        a0 = math.atan2(self.s[0] - cx, self.s[1] - cy)  # bearing of start radius
        a = a0 + phi if self.r > 0 else a0 - phi
        # Clockwise travel: tangent = radius bearing + 90 deg.
        t = a + math.pi / 2 if self.r > 0 else a - math.pi / 2
        return (math.sin(t), math.cos(t))

    def reversed(self):
        return Sec(self.e[0], self.e[1], self.s[0], self.s[1], -self.r, self.ekp, self.skp)

    def line_values(self, x, y, origin, direction):
        # Along and cross against the straight line through origin along direction.
        wx, wy = x - origin[0], y - origin[1]
        ux, uy = direction
        along = wx * ux + wy * uy
        cross = -(ux * wy - uy * wx)  # positive to the right
        return along, cross

    def values(self, x, y):
        """(along, cross) on this section, arcs by closed form, beyond the ends
        of an arc along the nearer end's tangent."""
        if self.r == 0:
            return self.line_values(x, y, self.s, self.u)
        cx, cy = self.c
        R = abs(self.r)
        dp = math.hypot(x - cx, y - cy)
        a0 = math.atan2(self.s[0] - cx, self.s[1] - cy)
        ap = math.atan2(x - cx, y - cy)
        phi = ap - a0 if self.r > 0 else a0 - ap
        phi = (phi + math.pi) % (2 * math.pi) - math.pi
        if 0 <= phi <= 2 * self.half:
            cross = R - dp if self.r > 0 else dp - R
            return phi * R, cross
        ds = math.hypot(x - self.s[0], y - self.s[1])
        de = math.hypot(x - self.e[0], y - self.e[1])
        if de < ds:
            along, cross = self.line_values(x, y, self.e, self.te)
            return self.length + along, cross
        along, cross = self.line_values(x, y, self.s, self.ts)
        return along, cross


def emit_line(name, secs, reverse, positions):
    print(f"line {name} {1 if reverse else 0}")
    for s in secs:
        print("s %.17g %.17g %.17g %.17g %.17g %.17g %.17g" % (s.s[0], s.s[1], s.e[0], s.e[1], s.r, s.skp, s.ekp))
    for p in positions:
        print("p %.17g %.17g %d %.17g %.17g %.17g %.17g" % p)
    print("end")


def route_from_vertices(pts, kp0, kp_per_m, radii=None):
    secs = []
    kp = kp0
    for i in range(len(pts) - 1):
        r = radii[i] if radii else 0.0
        a = Sec(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], r, 0, 1)
        ekp = kp + a.length * kp_per_m
        secs.append(Sec(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], r, kp, ekp))
        kp = ekp
    return secs


def reference(secs, i, x, y):
    total = sum(s.length for s in secs)
    before = sum(s.length for s in secs[:i])
    s = secs[i]
    along, cross = s.values(x, y)
    kp = s.skp + s.scale * along
    # KP stays within the section unless the line is extended there.
    lo, hi = sorted((s.skp, s.ekp))
    if i != 0 and i != len(secs) - 1:
        kp = min(max(kp, lo), hi)
    elif len(secs) > 1:
        if i == 0 and along > s.length:
            kp = s.ekp
        if i == len(secs) - 1 and along < 0:
            kp = s.skp
    return (x, y, i, cross, before + along, total - before - along, kp)


def straight_positions(secs, count):
    """Positions whose foot lies inside one section, clearly nearest to it,
    measured with shapely."""
    coords = [secs[0].s] + [s.e for s in secs]
    route = LineString(coords)
    segs = [LineString([s.s, s.e]) for s in secs]
    out = []
    while len(out) < count:
        i = rng.randrange(len(secs))
        s = secs[i]
        t = rng.uniform(0.05, 0.95)
        off = rng.choice((-1, 1)) * rng.uniform(1.0, 0.3 * min(s.length, 150.0))
        ux, uy = s.u
        x = s.s[0] + t * s.length * ux + off * uy
        y = s.s[1] + t * s.length * uy - off * ux
        P = Point(x, y)
        d = [g.distance(P) for g in segs]
        di = d[i]
        if any(j != i and dj < di + 1.0 for j, dj in enumerate(d)):
            continue
        # GEOS measures the position against the whole route.
        along = route.project(P)
        foot = route.interpolate(along)
        wx, wy = x - foot.x, y - foot.y
        side = -(ux * wy - uy * wx)
        cross = math.copysign(route.distance(P), side)
        total = route.length
        kp = s.skp + s.scale * (along - sum(q.length for q in secs[:i]))
        out.append((x, y, i, cross, along, total - along, kp))
    return out


def end_positions(secs, count):
    """Positions before the start and beyond the end of a line: the extended
    first and last sections."""
    out = []
    first, last = secs[0], secs[-1]
    for k in range(count):
        if k % 2 == 0:
            t = first.u if first.r == 0 else first.ts
            back = rng.uniform(20.0, 300.0)
            off = rng.choice((-1, 1)) * rng.uniform(1.0, 80.0)
            x = first.s[0] - back * t[0] + off * t[1]
            y = first.s[1] - back * t[1] - off * t[0]
            out.append(reference(secs, 0, x, y))
        else:
            t = last.u if last.r == 0 else last.te
            ahead = rng.uniform(20.0, 300.0)
            off = rng.choice((-1, 1)) * rng.uniform(1.0, 80.0)
            x = last.e[0] + ahead * t[0] + off * t[1]
            y = last.e[1] + ahead * t[1] - off * t[0]
            out.append(reference(secs, len(secs) - 1, x, y))
    return out


def arc_positions(secs, count):
    """Positions whose radial foot lies inside an arc (or, on straight pieces of
    a tangent-continuous route, whose foot lies inside the piece)."""
    out = []
    while len(out) < count:
        i = rng.randrange(len(secs))
        s = secs[i]
        off = rng.choice((-1, 1)) * rng.uniform(1.0, 40.0)
        if s.r == 0:
            t = rng.uniform(0.05, 0.95) * s.length
            x = s.s[0] + t * s.u[0] + off * s.u[1]
            y = s.s[1] + t * s.u[1] - off * s.u[0]
        else:
            phi = rng.uniform(0.05, 0.95) * 2 * s.half
            tx, ty = s.tangent_at(phi)
            cx, cy = s.c
            R = abs(s.r)
            a0 = math.atan2(s.s[0] - cx, s.s[1] - cy)
            a = a0 + phi if s.r > 0 else a0 - phi
            px, py = cx + R * math.sin(a), cy + R * math.cos(a)
            x, y = px + off * ty, py - off * tx
        out.append(reference(secs, i, x, y))
    return out


def reversed_route(secs):
    return [s.reversed() for s in reversed(secs)]


def arc_route():
    """Straight, clockwise arc, straight, anticlockwise arc, straight; each piece
    starts along the previous piece's end tangent."""
    pieces = [(0.0, 400.0), (300.0, 250.0), (0.0, 300.0), (-350.0, 300.0), (0.0, 350.0)]
    x, y, b = 5000.0, 7000.0, math.radians(20.0)
    secs = []
    kp = 2000.0
    for r, L in pieces:
        if r == 0:
            ex, ey = x + L * math.sin(b), y + L * math.cos(b)
            nb = b
        else:
            R = abs(r)
            phi = L / R
            # Chord at half the turn from the tangent.
            cb = b + phi / 2 if r > 0 else b - phi / 2
            c = 2 * R * math.sin(phi / 2)
            ex, ey = x + c * math.sin(cb), y + c * math.cos(cb)
            nb = b + phi if r > 0 else b - phi
        s = Sec(x, y, ex, ey, r, kp, 0)
        s = Sec(x, y, ex, ey, r, kp, kp + s.length)
        secs.append(s)
        kp = s.ekp
        x, y, b = ex, ey, nb
    return secs


print("# Reference values of positions against survey lines; made by make_line_reference.py")
print("# (shapely 1.8 / GEOS for straight sections, closed forms on arcs).")
print("# line <name> <reverse after building>; s sx sy ex ey radius startKp endKp;")
print("# p x y activeSection cross along distanceToGo kp")

single = [Sec(1000.0, 2000.0, 1600.0, 2800.0, 0.0, 0.0, 1000.0)]
emit_line("single_rising", single, False, straight_positions(single, 40) + end_positions(single, 10))

falling = [Sec(1000.0, 2000.0, 1600.0, 2800.0, 0.0, 5000.0, 4000.0)]
emit_line("single_falling", falling, False, straight_positions(falling, 30) + end_positions(falling, 10))

pts = [(0.0, 0.0), (150.0, 400.0), (500.0, 650.0), (700.0, 1100.0), (1200.0, 1250.0), (1400.0, 1700.0),
       (1450.0, 2300.0)]
route = route_from_vertices(pts, 10000.0, 1.0)
emit_line("route_rising", route, False, straight_positions(route, 80) + end_positions(route, 12))

scaled = route_from_vertices(pts, 500.0, 1.25)
emit_line("route_scaled", scaled, False, straight_positions(scaled, 30) + end_positions(scaled, 6))

rev = reversed_route(route)
emit_line("route_reversed", route, True, straight_positions(rev, 60) + end_positions(rev, 10))

arc = [Sec(3000.0, 3000.0, 3300.0, 3400.0, 400.0, 100.0, 0.0)]
arc = [Sec(3000.0, 3000.0, 3300.0, 3400.0, 400.0, 100.0, 100.0 + arc[0].length)]
emit_line("single_arc", arc, False, arc_positions(arc, 30) + end_positions(arc, 10))

arcs = arc_route()
emit_line("route_arcs", arcs, False, arc_positions(arcs, 80) + end_positions(arcs, 10))
emit_line("route_arcs_reversed", arcs, True,
          arc_positions(reversed_route(arcs), 50) + end_positions(reversed_route(arcs), 8))
