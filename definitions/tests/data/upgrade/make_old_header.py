#!/usr/bin/env python3
"""Writes two project database files holding an old header list, one record
(or a few) of every old record type the upgrade converts, and what the
upgraded list must hold, assembled byte by byte with struct from the record
layouts alone.

  old_header_events.db  current-layout header block (33) and an
                        "Observation Events" block (7); some records carry
                        event chains
  old_header_plain.db   old-layout header block (1), no events block
  blob_seed.db          an object with its vessel shape and a WKT text in
                        binary objects (a seed of the header fuzz entry)
  expected.txt          per file and upgrade mode (0, 1, 2): the records
                        in list order

expected.txt lines:
  case <file> <mode>
  rec <type> <size> <first event> <hex data>
  desc <offset> <id> <code> <a> <b>        height-model description the
                                           library sets up (InitHeightModelRecord)
  default <offset> <observation type> <unit type>
                                           float default of the observation
                                           type in the unit (GetObsTypeDefaultAInUnit)
  meters <offset> <observation type> <unit type>
                                           that default taken as survey units,
                                           in metres (UnitsToMeters)
  scaled <offset> <unit type> <value>      float value times GetUnitFactor
                                           (unit type) / GetUnitFactor (0)
  resolved <offset>                        the description there with its model
                                           file names resolved (ResolveHeightModelFiles)
  end
The hex data writes a run of n zero bytes (n of 8 or more) as "_n_".
desc and default lines belong to the rec line above them; the test writes
those values with the library's own functions before comparing bytes.

Made with: /usr/bin/python3 make_old_header.py (in this folder).
"""
import struct

SURVEY_FOOT = 1200.0 / 3937.0


class Rec:
    def __init__(self, t, size, link=-1):
        self.t, self.d, self.link = t, bytearray(size), link
        self.patches = []

    def i32(self, at, v):
        struct.pack_into('<i', self.d, at, v)
        return self

    def f32(self, at, v):
        struct.pack_into('<f', self.d, at, v)
        return self

    def f64(self, at, v):
        struct.pack_into('<d', self.d, at, v)
        return self

    def raw(self, at, b):
        assert at + len(b) <= len(self.d), (self.t, at, len(b))
        self.d[at:at + len(b)] = b
        return self

    def text(self, at, s):
        return self.raw(at, s.encode('latin-1'))

    def pattern(self, at, n, seed):
        return self.raw(at, bytes((seed + 7 * k) & 0xFF for k in range(n)))

    def gi(self, at):
        return struct.unpack_from('<i', self.d, at)[0]

    def gf(self, at):
        return struct.unpack_from('<f', self.d, at)[0]

    def gd(self, at):
        return struct.unpack_from('<d', self.d, at)[0]

    def gtext(self, at, n):
        b = bytes(self.d[at:at + n])
        return b.split(b'\0', 1)[0].decode('latin-1')

    def copy(self):
        r = Rec(self.t, len(self.d), self.link)
        r.d = bytearray(self.d)
        r.patches = list(self.patches)
        return r


# ------------------------------------------------------------ the old list

def old_list():
    L = []

    def add(r):
        L.append(r)
        return r

    su = add(Rec(153, 48))
    su.text(0, 'US survey foot').f64(40, SURVEY_FOOT)
    add(Rec(24, 28)).i32(0, 1).i32(16, 0)  # summary with 0 at +16
    add(Rec(1, 56)).text(0, 'ABCDEFGHIJKLMNOPQRST').i32(20, 42).text(24, 'line comment')
    o25 = add(Rec(25, 2880)).i32(0, 3).text(4, 'Vessel').i32(40, 3)
    for k in range(8):
        o25.i32(44 + 4 * k, k + 1)
    o25.i32(76, 150)  # counts more points than the old record holds
    o25.pattern(80, 2 * 28, 11).pattern(80 + 97 * 28, 3 * 28, 12)
    for t, size, count_at, n in ((26, 2872, 68, 2), (27, 2868, 64, 3), (28, 2864, 60, 101)):
        r = add(Rec(t, size)).i32(0, 200 + t).text(4, 'Towed %d' % t).i32(40, 200 + t).i32(44, 3)
        r.pattern(48, count_at - 48, t)
        # the points counted and one more, or for a count above the old
        # record's 100 the last three it holds
        r.i32(count_at, n)
        if n <= 100:
            r.pattern(count_at + 4, 28 * (n + 1), t + 1)
        else:
            r.pattern(count_at + 4 + 97 * 28, 3 * 28, t + 1)
    ds = add(Rec(14, 72)).i32(0, 1).i32(4, 2).i32(8, 773)
    for k in range(6):
        ds.f64(16 + 8 * k, 0.5 * (k + 1))
    ds.f64(64, 1.25)
    add(Rec(160, 16)).i32(0, 0).f64(8, 2.5)
    add(Rec(179, 32)).i32(0, 4).i32(4, 5).i32(8, 0).f64(16, 1.5).i32(24, 0).i32(28, 77)
    add(Rec(184, 56)).i32(0, 6).i32(4, 7).i32(8, 0).f64(16, 3.5).i32(24, 0).f64(32, 4.5).i32(40, 78)
    add(Rec(198, 72)).i32(0, 8).i32(4, 9).i32(8, 0).f64(16, 5.5).i32(28, 0).f64(32, 6.5).f64(40, 7.5).i32(48, 79)
    c203 = add(Rec(203, 1184)).i32(0, 10).i32(4, 11)
    c203.pattern(8, 576, 30).pattern(584, 576, 40).i32(1160, 80)
    add(Rec(125, 4, link=64)).i32(0, 5)
    add(Rec(29, 80)).i32(0, 3).f32(4, 1.5).text(8, 'Reference of the vessel')
    add(Rec(182, 88)).i32(0, 231).i32(4, 9).f32(12, 2.5).text(16, 'Reference two')
    add(Rec(162, 32)).i32(0, 3).pattern(4, 24, 50).i32(28, 3)
    add(Rec(162, 32)).i32(0, 4).pattern(4, 24, 60).i32(28, 7)
    add(Rec(163, 24)).i32(0, 3).f64(8, 0.25).f64(16, 0.75)
    sv = add(Rec(35, 112)).pattern(0, 76, 70).i32(76, 0).text(80, 'Sound velocity profile one two')
    add(Rec(35, 112)).pattern(0, 76, 71).i32(76, 4).text(80, 'Second')
    add(Rec(36, 20)).pattern(0, 16, 80).i32(16, 9)
    add(Rec(63, 96)).i32(0, 31).text(4, 'Fixed node long name').i32(24, 5).pattern(28, 32, 90) \
        .f64(64, 100.5).f64(72, 200.5).f32(80, 12.5).i32(84, 6)
    add(Rec(63, 96)).i32(0, 32).text(4, 'Fixed two').f32(80, 4.0)
    add(Rec(142, 12)).i32(0, 31).f32(4, 2.5)
    add(Rec(180, 128)).i32(0, 33).text(4, 'Fixed three').i32(24, 2).i32(28, 0).pattern(32, 32, 95) \
        .f64(64, 1.0).f64(72, 2.0).f64(80, 3.0).i32(88, 0).f64(96, 4.0).f64(104, 5.0).f64(112, 6.0).i32(120, 7)
    # Variable nodes: the vessel's origin, a sensor offset, two tool nodes.
    add(Rec(64, 44)).i32(0, 3).i32(4, 1).text(8, 'Origin').i32(28, 3)
    add(Rec(64, 44)).i32(0, 3).i32(4, 2).text(8, 'Sensor node name too long').i32(28, 3) \
        .f32(32, 1.0).f32(36, 2.0).f32(40, 3.0)
    add(Rec(64, 44)).i32(0, 3).i32(4, 5).text(8, 'Tool 1').i32(28, 3).f32(32, 9.0)
    add(Rec(64, 44)).i32(0, 99).i32(4, 6).text(8, 'Tool 2').i32(28, 99).f32(32, 8.0)
    add(Rec(76, 104, link=80)).i32(0, 1).i32(4, 2).text(8, 'DGPSREF12').pattern(20, 44, 100) \
        .text(64, 'Station name text long').text(82, 'ABCDEFGHIJK').text(93, 'LMNOPQRSTUV')
    add(Rec(37, 40, link=96)).i32(0, 3).pattern(4, 12, 110).pattern(16, 20, 115).i32(36, 1)
    add(Rec(38, 56)).i32(0, 3).i32(4, 7).f32(12, 1.0).f32(16, 2.0).f32(20, 3.0).pattern(24, 12, 120) \
        .f32(36, 10.0).f32(40, 20.0).i32(44, 1).f32(48, 0.5)
    add(Rec(128, 36, link=112)).i32(0, 3).i32(4, 7).i32(8, 1).text(12, 'BEACON0123X').text(23, 'TRANSDUCER9')
    add(Rec(73, 72)).i32(0, 6).i32(4, 1).i32(8, 2).i32(12, 3).f32(16, 0.5).f32(20, 1.5).f32(24, 2.5) \
        .text(28, 'GNSS antenna one')
    add(Rec(164, 72)).i32(0, 2).i32(4, 3).i32(8, 4).i32(12, 3).f32(16, 0.1).text(28, 'Second form 164')
    add(Rec(181, 88)).i32(0, 7).i32(4, 4).i32(8, 5).i32(12, 3).i32(16, 2).i32(20, 0).f64(24, 1.5) \
        .f32(32, 1.0).f32(36, 2.0).f32(40, 3.0).text(44, 'Form 181')
    add(Rec(199, 104)).i32(0, 8).i32(4, 5).i32(8, 6).i32(12, 3).i32(16, 3).i32(20, 0).f64(24, 2.5) \
        .pattern(32, 24, 130).text(56, 'Form 199 name')
    add(Rec(34, 72, link=128)).i32(0, 3).i32(4, 11).f32(8, 1.0).f32(12, 2.0).f32(16, 3.0).pattern(20, 16, 140) \
        .i32(36, 9).text(40, 'Singlebeam 34')
    add(Rec(183, 108)).i32(0, 3).i32(4, 12).pattern(20, 16, 141).i32(36, 8).text(40, 'Singlebeam 183') \
        .text(72, 'FREQ200KHZX').i32(84, 4).pattern(88, 16, 142).i32(104, 5)
    add(Rec(190, 184)).i32(0, 3).i32(4, 13).pattern(8, 20, 143).text(28, 'Singlebeam 190') \
        .text(60, 'TEXT190ABCDE').pattern(72, 112, 144)
    add(Rec(40, 96, link=144)).i32(0, 3).i32(4, 21).pattern(8, 8, 150).pattern(20, 8, 151).f64(32, 0.5) \
        .f64(40, 1.5).pattern(48, 8, 152).pattern(56, 12, 153).text(68, 'Motion sensor forty one')
    add(Rec(41, 84)).i32(0, 3).i32(4, 21).text(8, 'Companion text of the sensor')
    add(Rec(154, 12)).i32(0, 3).i32(4, 21).i32(8, 66)
    add(Rec(196, 120)).i32(0, 3).i32(4, 22).pattern(8, 12, 154).pattern(24, 8, 155).pattern(32, 16, 156) \
        .pattern(48, 8, 157).pattern(56, 40, 158).text(96, 'Sensor 196')
    add(Rec(218, 248)).i32(0, 3).i32(4, 23).pattern(8, 12, 160).pattern(24, 8, 161).pattern(32, 16, 162) \
        .pattern(56, 48, 163).text(152, 'Sensor 218').text(174, 'Note of 218')
    add(Rec(144, 96, link=160)).i32(0, 31).raw(4, b'\x05\x00\x77\x77').pattern(8, 56, 170).pattern(64, 32, 171)
    add(Rec(144, 96)).i32(0, 32).raw(4, b'\x06\x00').pattern(8, 56, 172)
    add(Rec(191, 180)).i32(0, 33).raw(4, b'\x07\x00').pattern(8, 172, 173)
    add(Rec(170, 104)).pattern(0, 12, 180).pattern(16, 52, 181).pattern(68, 36, 182)
    add(Rec(192, 160)).pattern(0, 12, 183).pattern(16, 144, 184)
    add(Rec(238, 88)).i32(0, 0).i32(4, 41)
    add(Rec(157, 4)).i32(0, 41)  # already has a raw data record
    add(Rec(157, 4, link=176)).i32(0, 42)
    add(Rec(177, 4)).i32(0, 51)
    add(Rec(257, 96, link=192)).i32(0, 9).i32(4, 61).i32(8, 62).i32(12, 63)
    # Dredging system 7 with tool nodes 5 and 6; node 6's object has no
    # reference point.
    add(Rec(207, 552)).i32(0, 7).i32(4, 0).i32(8, 5).i32(12, 6).i32(44, 2)
    add(Rec(208, 112)).i32(0, 1).i32(4, 7).text(28, 'old tool name')
    add(Rec(210, 64)).i32(0, 2).i32(4, 7)
    add(Rec(210, 64)).i32(0, 3).i32(4, 8)
    # GNSS height observation 70 on node 2, and its pair; the pair of 71.
    add(Rec(65, 104)).i32(0, 60).i32(4, 70).i32(32, 2).i32(44, 15)
    add(Rec(68, 64)).i32(0, 0).i32(4, 70).i32(24, 3)
    add(Rec(65, 104)).i32(0, 51).i32(4, 71)
    r68 = add(Rec(68, 64)).i32(0, 0).i32(4, 71).i32(24, -1)
    r68.d[62] = 255
    for a, b in ((5, 2), (7, 33), (9, 4)):
        add(Rec(129, 8)).i32(0, a).i32(4, b)
    return L


# ------------------------------------------------------------- the upgrade

class List:
    def __init__(self, recs):
        self.r = recs

    def of(self, t):
        return [x for x in self.r if x.t == t]

    def add(self, rec):
        self.r.append(rec)
        return rec

    def remove(self, t):
        self.r = [x for x in self.r if x.t != t]


def chain(r):
    return r.link >= 0


def put_text(rec, at, src, src_at, src_len, n):
    rec.text(at, src.gtext(src_at, min(n, src_len - src_at)))


def desc(rec, at, ident, code, a, b):
    rec.patches.append('desc %d %d %d %r %r' % (at, ident, code, a, b))


def default(rec, at, obs, unit):
    rec.patches.append('default %d %d %d' % (at, obs, unit))


def convert(L, old, new, size, carry, fill):
    done = L.of(old)
    for o in done:
        n = Rec(new, size, o.link if carry else -1)
        fill(o, n)
        assert len(n.d) == size, (new, len(n.d))
        L.add(n)
    L.remove(old)
    return done


def flag_rule(L, new, done):
    if done and not any(chain(o) for o in done):
        for r in L.of(new):
            if not chain(r):
                r.i32(0, 1)


def node_at(L, obj, x, y, z):
    for r in L.of(201):
        if r.gi(28) == obj and (r.gf(32), r.gf(36), r.gf(40)) == (x, y, z):
            return r.gi(4)
    return 0


def outline(o, count_at, n, limit):
    count = max(0, min(o.gi(count_at), limit))
    n.d[0:4] = o.d[0:4]
    put_text(n, 4, o, 4, len(o.d), 35)
    n.d[40:count_at] = o.d[40:count_at]
    n.i32(count_at, count)
    n.d[count_at + 4:count_at + 4 + 28 * count] = o.d[count_at + 4:count_at + 4 + 28 * count]


def blob(L, ident, kind, payload):
    stream = struct.pack('<I', len(kind)) + kind + struct.pack('<I', len(payload)) + payload
    chunks = (len(stream) + 2047) // 2048
    L.add(Rec(269, 12).i32(0, ident).i32(4, chunks).i32(8, len(stream)))
    for k in range(chunks):
        part = stream[2048 * k:2048 * (k + 1)]
        L.add(Rec(270, 2060).i32(0, ident).i32(4, k).i32(8, len(part)).raw(12, part))


def upgrade(L, mode, events):
    reshape = not events or mode == 2
    # 2 line names
    def f(o, n):
        put_text(n, 0, o, 0, 56, 16)
        n.d[84:88] = o.d[20:24]
        put_text(n, 88, o, 24, 56, 31)
    convert(L, 1, 176, 120, False, f)
    # 3 objects
    convert(L, 25, 166, 28080, False, lambda o, n: outline(o, 76, n, 100))
    # 4 objects without an outline, the outline as a vessel shape
    if reshape and L.of(166):
        objs = L.of(166)
        L.remove(166)
        for o in objs:
            n = Rec(267, 76)
            n.d[0:4] = o.d[0:4]
            put_text(n, 4, o, 4, 40, 35)
            n.d[40:76] = o.d[40:76]
            L.add(n)
            count = max(0, min(o.gi(76), 1000))
            ident = 1
            while any(b.gi(0) == ident for b in L.of(269)):
                ident += 1
            payload = struct.pack('<I', count) + bytes(o.d[80:80 + 28 * count])
            blob(L, ident, b'application/vnd.hvl.vessel_shape', payload)
            s = Rec(268, 400).i32(0, o.gi(40)).i32(4, 1).i32(8, ident).i32(288, 63)
            for at in (344, 352, 360):
                s.f64(at, 1.0)
            L.add(s)
    # 5 towed objects
    for old, new, size, count_at in ((26, 167, 28072, 68), (27, 168, 28068, 64), (28, 169, 28064, 60)):
        convert(L, old, new, size, False, lambda o, n, c=count_at: outline(o, c, n, 100))
    # 6 datum shifts
    def f(o, n):
        v = o.gi(8)
        n.d[0:8] = o.d[0:8]
        n.i32(8, v & 1).i32(16, (v >> 1) & 0x7F).i32(20, (v >> 8) & 0xFF)
        n.d[32:80] = o.d[16:64]
        n.d[80:88] = o.d[64:72]
    convert(L, 14, 206, 88, False, f)
    # 7 chart datums
    def f(o, n):
        n.i32(8, -999)
        desc(n, 16, 0, o.gi(0), o.gd(8), 0.0)
        desc(n, 592, 0, o.gi(0), o.gd(8), 0.0)
    convert(L, 160, 228, 1192, False, f)
    for t, tail, c1, v1, c2, v2, w2 in ((179, 28, 8, 16, 24, 16, None), (184, 40, 8, 16, 24, 32, None),
                                        (198, 48, 8, 16, 28, 32, 40)):
        def f(o, n, tail=tail, c1=c1, v1=v1, c2=c2, v2=v2, w2=w2):
            n.d[4:12] = o.d[0:8]
            n.d[1168:1172] = o.d[tail:tail + 4]
            desc(n, 16, 0, o.gi(c1), o.gd(v1), 0.0)
            desc(n, 592, 0, o.gi(c2), o.gd(v2), 0.0 if w2 is None else o.gd(w2))
        convert(L, t, 228, 1192, False, f)
    def f(o, n):
        n.d[4:12] = o.d[0:8]
        n.d[16:592] = o.d[8:584]
        n.d[592:1168] = o.d[584:1160]
        n.d[1168:1172] = o.d[1160:1164]
    convert(L, 203, 228, 1192, False, f)
    # 8 fixes
    fixes = L.of(125)
    if fixes and not chain(fixes[0]):
        L.add(Rec(215, 4))
        L.remove(125)
    # 9 reference points
    def f(o, n):
        n.d[0:4] = o.d[0:4]
        n.d[12:16] = o.d[4:8]
        put_text(n, 32, o, 8, 80, 69)
    convert(L, 29, 197, 104, False, f)
    def f(o, n):
        n.d[0:8] = o.d[0:8]
        n.d[12:16] = o.d[12:16]
        put_text(n, 32, o, 16, 88, 69)
    convert(L, 182, 197, 104, False, f)
    # 10 squat models
    def f(o, n):
        n.d[0:32] = o.d[0:32]
        n.i32(28, {0: 1, 1: 101, 2: 2, 3: 102, 4: 3}.get(o.gi(28), 0))
    convert(L, 162, 213, 32, False, f)
    def f(o, n):
        n.d[0:4] = o.d[0:4]
        n.d[8:24] = o.d[8:24]
        n.i32(40, 1)
    convert(L, 163, 214, 48, False, f)
    # 11 sound velocity
    def f(o, n):
        n.d[0:76] = o.d[0:76]
        v = o.gi(76)
        if v < 1:
            n.i32(76, v).i32(80, -1)
        else:
            n.i32(80, v).i32(76, -1)
        n.d[84:92] = b'\xff' * 8
        put_text(n, 100, o, 80, 112, 28)
    convert(L, 35, 193, 136, False, f)
    def f(o, n):
        n.d[0:16] = o.d[0:16]
        n.d[16:20] = o.d[16:20]
        n.d[20:24] = o.d[16:20]
    convert(L, 36, 194, 32, False, f)
    # 12 fixed nodes
    heights = L.of(142)
    def f(o, n):
        n.d[0:4] = o.d[0:4]
        put_text(n, 4, o, 4, 96, 16)
        n.d[24:28] = o.d[24:28]
        desc(n, 32, 0, 0, 0.0, 0.0)
        n.d[608:640] = o.d[28:60]
        n.d[640:656] = o.d[64:80]
        h = o.gf(80)
        n.f64(656, h).f64(664, h)
        n.d[680:684] = o.d[84:88]
        same = [x for x in heights if x.gi(0) == o.gi(0)]
        if same:
            s = same[0].gf(4)
            n.f64(672, s).f64(664, h - s)
    convert(L, 63, 204, 688, False, f)
    L.remove(142)
    def f(o, n):
        n.d[0:4] = o.d[0:4]
        put_text(n, 4, o, 4, 128, 16)
        n.d[24:28] = o.d[24:28]
        desc(n, 32, o.gi(28), o.gi(88), o.gd(112), 0.0)
        n.d[608:640] = o.d[32:64]
        n.d[640:664] = o.d[64:88]
        n.d[664:680] = o.d[96:112]
        n.d[680:684] = o.d[120:124]
    convert(L, 180, 204, 688, False, f)
    # 13 variable nodes
    summary = L.of(24)
    zero16 = bool(summary) and summary[0].gi(16) == 0
    def f(o, n):
        n.d[0:8] = o.d[0:8]
        put_text(n, 8, o, 8, 44, 16)
        n.d[28:44] = o.d[28:44]
        default(n, 44, 37, 25)
        default(n, 48, 8, 3) if zero16 else default(n, 48, 38, 25)
        default(n, 52, 39, 25)
    convert(L, 64, 201, 56, False, f)
    # 14 GNSS data
    def f(o, n):
        n.d[0:8] = o.d[0:8]
        put_text(n, 8, o, 8, 104, 8)
        n.d[20:64] = o.d[20:64]
        put_text(n, 64, o, 64, 104, 17)
        default(n, 84, 33, 0)
        put_text(n, 88, o, 82, 104, 10)
        put_text(n, 99, o, 93, 104, 10)
    convert(L, 76, 200, 112, True, f)
    # 15 USBL systems
    def f(o, n):
        n.d[0:16] = o.d[0:16]
        n.i32(16, 1)
        n.d[28:48] = o.d[16:36]
        if o.gi(36) == 1:
            n.i32(48, node_at(L, o.gi(0), 0.0, 0.0, 0.0))
    convert(L, 37, 202, 52, True, f)
    def f(o, n):
        n.d[0:8] = o.d[0:8]
        n.i32(8, node_at(L, o.gi(0), o.gf(12), o.gf(16), o.gf(20)))
        n.d[28:40] = o.d[24:36]
        # the two values from feet (unit type 1) into unit type 0
        n.patches += ['scaled 52 1 %r' % o.gf(36), 'scaled 56 1 %r' % o.gf(40)]
        n.d[64:68] = o.d[48:52]
    convert(L, 38, 195, 72, True, f)
    # 16 USBL
    if reshape:
        def f(o, n):
            n.d[4:16] = o.d[0:12]
            put_text(n, 16, o, 12, 36, 10)
            put_text(n, 27, o, 23, 36, 10)
        flag_rule(L, 260, convert(L, 128, 260, 72, True, f))
    # 17 GNSS positions, first form
    def from73(o, n):
        n.d[0:16] = o.d[0:16]
        n.d[592:604] = o.d[16:28]
        default(n, 604, 30, 25)
        default(n, 608, 31, 25)
        default(n, 612, 32, 25)
        put_text(n, 616, o, 28, len(o.d), 36)
        desc(n, 16, max(o.gi(0) - 4, 0), 0, 0.0, 0.0)
    if not any(chain(o) for o in L.of(73)):
        convert(L, 73, 205, 664, False, from73)
    # 18 second form
    convert(L, 164, 205, 664, False, from73)
    def f(o, n):
        n.d[0:16] = o.d[0:16]
        n.d[592:604] = o.d[32:44]
        default(n, 604, 30, 25)
        default(n, 608, 31, 25)
        default(n, 612, 32, 25)
        put_text(n, 616, o, 44, 88, 36)
        desc(n, 16, o.gi(16), o.gi(20), o.gd(24), 0.0)
    convert(L, 181, 205, 664, False, f)
    def f(o, n):
        n.d[0:16] = o.d[0:16]
        n.d[592:616] = o.d[32:56]
        put_text(n, 616, o, 56, 104, 36)
        desc(n, 16, o.gi(16), o.gi(20), o.gd(24), 0.0)
    convert(L, 199, 205, 664, False, f)
    # 19 GNSS positions, current form
    if reshape:
        def f(o, n):
            n.i32(0, -1)
            n.d[8:24] = o.d[0:16]
            n.d[608:620] = o.d[16:28]
            default(n, 620, 30, 0)
            default(n, 624, 31, 0)
            default(n, 628, 32, 0)
            put_text(n, 632, o, 28, 72, 36)
            desc(n, 32, max(o.gi(0) - 4, 0), 0, 0.0, 0.0)
        done = convert(L, 73, 258, 712, True, f)
        def f(o, n):
            n.d[8:24] = o.d[0:16]
            n.d[608:620] = o.d[592:604]
            for k in range(3):
                n.f32(620 + 4 * k, o.gf(604 + 4 * k) * SURVEY_FOOT)
            put_text(n, 632, o, 616, 664, 36)
            n.d[32:608] = o.d[16:592]
            n.patches += [p.replace('desc 16 ', 'desc 32 ') for p in o.patches if p.startswith('desc 16 ')]
            # the defaults of the 205 record are converted: metres of the
            # survey-foot values, made by the test from the defaults too
            n.patches += ['meters %d %s' % (int(p.split()[1]) + 16, p.split(' ', 2)[2]) for p in o.patches
                          if p.startswith('default ')]
        done += convert(L, 205, 258, 712, True, f)
        flag_rule(L, 258, done)
    # 20 singlebeams
    def early(o, n):
        n.d[4:12] = o.d[0:8]
        n.i32(12, node_at(L, o.gi(0), o.gf(8), o.gf(12), o.gf(16)))
        n.d[16:32] = o.d[20:36]
        put_text(n, 32, o, 40, len(o.d), 31)
        n.d[92:96] = o.d[36:40]
    done = convert(L, 34, 219, 352, True, early)
    def f(o, n):
        early(o, n)
        put_text(n, 64, o, 72, 108, 10)
        n.d[76:92] = o.d[88:104]
        n.d[96:100] = o.d[84:88]
        n.d[100:104] = o.d[104:108]
    done += convert(L, 183, 219, 352, True, f)
    def f(o, n):
        n.d[4:32] = o.d[0:28]
        put_text(n, 32, o, 28, 184, 31)
        put_text(n, 64, o, 60, 184, 10)
        n.d[76:188] = o.d[72:184]
    done += convert(L, 190, 219, 352, True, f)
    flag_rule(L, 219, done)
    # 21 pitch, roll and heading sensors
    offsets, texts = L.of(154), L.of(41)
    def companion(of, o):
        m = [c for c in of if c.gi(0) == o.gi(0) and c.gi(4) == o.gi(4)]
        return m[0] if m else None
    def common(o, n, companions):
        n.f32(56, 20.0)
        n.d[40:56] = o.d[32:48]
        if companions:
            c = companion(offsets, o)
            if c:
                n.d[12:16] = c.d[8:12]
            c = companion(texts, o)
            if c:
                put_text(n, 105, c, 8, 84, 72)
    def f(o, n):
        common(o, n, True)
        n.d[4:12] = o.d[0:8]
        n.d[16:24] = o.d[8:16]
        n.d[32:40] = o.d[20:28]
        n.d[64:72] = o.d[48:56]
        put_text(n, 72, o, 68, 96, 21)
        n.d[196:208] = o.d[56:68]
    done = convert(L, 40, 226, 312, True, f)
    def f(o, n):
        common(o, n, True)
        n.d[4:24] = o.d[0:20]
        n.d[32:40] = o.d[24:32]
        n.d[64:72] = o.d[48:56]
        n.d[180:220] = o.d[56:96]
        put_text(n, 72, o, 96, 120, 21)
    done += convert(L, 196, 226, 312, True, f)
    def f(o, n):
        common(o, n, False)
        n.d[4:24] = o.d[0:20]
        n.d[32:40] = o.d[24:32]
        n.d[64:72] = o.d[56:64]
        n.d[180:220] = o.d[64:104]
        put_text(n, 72, o, 152, 248, 21)
        put_text(n, 105, o, 174, 248, 72)
    done += convert(L, 218, 226, 312, True, f)
    L.remove(41)
    L.remove(154)
    flag_rule(L, 226, done)
    # 22 multibeams
    def f(o, n):
        n.d[4:8] = o.d[0:4]
        n.d[8:10] = o.d[4:6]
        n.d[28:84] = o.d[8:64]
        n.f32(92, 180.0)
        n.d[100:116] = o.d[80:96]
    done = convert(L, 144, 220, 360, True, f)
    def f(o, n):
        n.d[4:8] = o.d[0:4]
        n.d[8:10] = o.d[4:6]
        n.d[28:200] = o.d[8:180]
    done += convert(L, 191, 220, 360, True, f)
    flag_rule(L, 220, done)
    # 23 multitransducers
    def f(o, n):
        n.d[4:16] = o.d[0:12]
        n.d[32:84] = o.d[16:68]
    done = convert(L, 170, 221, 336, True, f)
    def f(o, n):
        n.d[4:16] = o.d[0:12]
        n.d[32:176] = o.d[16:160]
    done += convert(L, 192, 221, 336, True, f)
    flag_rule(L, 221, done)
    # 24, 25 raw data and eventing
    for old, new in ((157, 238), (177, 254)):
        for r in L.of(new):
            if not chain(r) and r.gi(0) == 0:
                r.i32(0, 1)
        for o in L.of(old):
            if any(r.gi(4) == o.gi(0) for r in L.of(new)):
                continue
            L.add(Rec(new, 88, o.link).i32(0, 0 if chain(o) else 1).i32(4, o.gi(0)))
        L.remove(old)
    # 26 sub-bottom profiling
    for o in L.of(257):
        if any(r.gi(4) == o.gi(4) for r in L.of(265)):
            continue
        L.add(Rec(265, 96, o.link).i32(0, 1).i32(4, o.gi(4)).i32(8, o.gi(8)).i32(12, 1))
        L.add(Rec(266, 24).i32(0, o.gi(12)).i32(4, o.gi(4)))
    L.remove(257)
    # 27 dredging systems
    def tool_point(node_id):
        nodes = [x for x in L.of(201) if x.gi(4) == node_id]
        if not nodes:
            return None
        points = [p for p in L.of(197) if p.gi(0) == nodes[0].gi(0)]
        if points:
            points[0].i32(4, 12)
            return points[0]
        return None
    for s in L.of(207):
        if s.gi(4) != 0:
            continue
        s.i32(4, 1)
        sid = s.gi(0)
        first, second = tool_point(s.gi(8)), tool_point(s.gi(12))
        if not first:
            continue
        name = 'Upgraded System %d' % sid
        tools = [r for r in L.of(208) if r.gi(4) == sid]
        items = [r for r in L.of(210) if r.gi(4) == sid]
        for r in tools:
            r.i32(4, first.gi(0))
            r.d[28:60] = bytes(32)
            r.text(28, name[:31])
        for r in items:
            r.i32(4, first.gi(0))
        if second:
            for r in tools:
                c = r.copy()
                c.link = -1
                c.i32(4, second.gi(0))
                c.d[28:60] = bytes(32)
                c.text(28, (name + '(2)')[:31])
                L.add(c)
            for r in items:
                c = r.copy()
                c.link = -1
                c.i32(4, second.gi(0))
                L.add(c)
    # 28 GNSS heights
    heights = [o for o in L.of(65) if o.gi(0) == 60]
    if not any(chain(o) for o in heights):
        for o in heights:
            nodes = [x for x in L.of(201) if x.gi(4) == o.gi(32) % 10000]
            if not nodes:
                continue
            node = nodes[0]
            h = Rec(78, 104)
            h.d[4:12] = node.d[0:8]
            h.d[12:16] = o.d[44:48]
            put_text(h, 24, node, 8, 56, 16)
            L.add(h)
            o.i32(0, 97)
            pairs = [p for p in L.of(68) if p.gi(4) == o.gi(4)]
            if pairs:
                pairs[0].i32(0, 97)
    # 29 observation pairs
    for o in L.of(65):
        pairs = [p for p in L.of(68) if p.gi(4) == o.gi(4)]
        if not pairs:
            continue
        p = pairs[0]
        p.i32(0, o.gi(0))
        if p.gi(24) == -1:
            p.i32(24, 25)
        if p.d[62] == 255:
            p.d[62] = 0
        if o.gi(0) == 51 and p.d[62] == 0:
            p.d[62] = 1
    # 31 one datum shift with a second code: the pair stays as it is.
    # 32 the shift's companions: quality shift, epoch (with the shift's
    # +8..+31) and quality epoch, each after the existing ones.
    shifts = L.of(206)
    if not shifts:
        for t in (188, 246, 247):
            L.remove(t)
    else:
        for t, size in ((188, 40), (246, 88), (247, 40)):
            for s in shifts:
                a, b = s.gi(0), s.gi(4)
                if any({r.gi(0), r.gi(4)} == {a, b} for r in L.of(t)):
                    continue
                r = Rec(t, size).i32(0, a).i32(4, b)
                if t == 246:
                    r.d[8:32] = s.d[8:32]
                L.add(r)
    # 34 the file names of every height-model description, as the library
    # resolves them
    for t, places in ((228, (16, 592)), (204, (32,)), (258, (32,)), (205, (16,))):
        for r in L.of(t):
            r.patches += ['resolved %d' % at for at in places]
    # 35 quality codes
    q = L.of(129)
    moved = [r for r in q if r.gi(4) == 33]
    if moved:
        m = moved[0]
        order = [r for r in q if r is not m] + [Rec(129, 8).i32(0, m.gi(0)).i32(4, 1)]
        # SetEntries keeps the entries in place and rewrites their data
        for r, src in zip(q, order):
            r.d = bytearray(src.d)


# ----------------------------------------------------------------- output

def packed_hex(b):
    out, k = [], 0
    while k < len(b):
        n = 0
        while k + n < len(b) and b[k + n] == 0:
            n += 1
        if n >= 8:
            out.append('_%d_' % n)
            k += n
        else:
            out.append('%02x' % b[k])
            k += 1
    return ''.join(out)


def hdr_block33(recs):
    out = b''
    for r in recs:
        out += struct.pack('<iBi', len(r.d), 0, r.t) + bytes(r.d) + struct.pack('<i', r.link)
    return out


def hdr_block1(recs):
    out = b''
    for r in recs:
        out += struct.pack('<i', r.t) + bytes(r.d) + struct.pack('<ii', r.link, -1)
    return out


def db(blocks):
    out = struct.pack('<i', len(blocks))
    for t, data in blocks:
        out += struct.pack('<iI', t, len(data)) + data
    return out


def main():
    lines = []
    for name, events in (('old_header_events.db', True), ('old_header_plain.db', False)):
        recs = old_list()
        if events:
            data = db([(7, bytes(8)), (33, hdr_block33(recs))])
        else:
            data = db([(1, hdr_block1(recs))])
        open(name, 'wb').write(data)
        for mode in (0, 1, 2):
            recs = old_list()
            if not events:
                for r in recs:
                    r.link = -1
            L = List(recs)
            if mode:
                upgrade(L, mode, events)
            lines.append('case %s %d' % (name, mode))
            for r in L.r:
                lines.append('rec %d %d %d %s' % (r.t, len(r.d), r.link, packed_hex(bytes(r.d))))
                lines += r.patches
            lines.append('end')
    open('expected.txt', 'w').write('\n'.join(lines) + '\n')

    L = List([Rec(267, 76).i32(40, 3)])
    points = b''.join(struct.pack('<dddi', k, 2.0 * k, -1.0, k) for k in range(80))
    blob(L, 1, b'application/vnd.hvl.vessel_shape', struct.pack('<I', 80) + points)
    s = Rec(268, 400).i32(0, 3).i32(4, 1).i32(8, 1)
    L.add(s)
    wkt = b'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]]]'
    blob(L, 2, b'application/vnd.hvl.wkt1', struct.pack('<I', len(wkt)) + wkt)
    L.add(Rec(272, 4).i32(0, 2))
    open('blob_seed.db', 'wb').write(db([(33, hdr_block33(L.r))]))


if __name__ == '__main__':
    main()
