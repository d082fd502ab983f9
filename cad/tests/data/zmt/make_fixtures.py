#!/usr/bin/env python3
"""Independent encoder of the zmt fixtures in this folder.

Written from the byte layout of zmt streams and tagged-record containers
alone (struct packing, no code of the C++ reader or writer). Run it in this
folder to make the files again:  python3 make_fixtures.py

zmt: signature 81 'ZMT' 0D 0A 1A 0A, then chunks. A tag is four characters,
the first in the most significant byte of a little-endian u32, so its
characters appear reversed in the file. Fixed tags ('Colr', 'Idnr', 'Size' 4
bytes; 'Styl' 1; 'Font' 6; 'Scmn' 8) have no flags or size; every other chunk
is tag, u16 flags (bit 0: holds chunks), u32 payload size, payload.
"""
import struct

SIGNATURE = bytes([0x81]) + b"ZMT" + bytes([0x0D, 0x0A, 0x1A, 0x0A])


def code(text):
    """The u32 of four characters, the first in the most significant byte."""
    return int.from_bytes(text.encode("ascii"), "big")


def tag(text):
    if isinstance(text, int):
        return struct.pack("<I", text)
    return struct.pack("<I", code(text))


def chunk(name, payload=b"", flags=0):
    return tag(name) + struct.pack("<HI", flags, len(payload)) + payload


def container(name, *children, flags=1):
    return chunk(name, b"".join(children), flags)


def fixed(name, payload):
    return tag(name) + payload


def i32(name, value):
    return chunk(name, struct.pack("<i", value))


def f64(name, value):
    return chunk(name, struct.pack("<d", value))


def text(name, value):
    return chunk(name, value.encode("utf-8"))


def idnr(value):
    return fixed("Idnr", struct.pack("<I", value))


def vertices3(points):
    return b"".join(struct.pack("<ddd", *p) for p in points)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def main():
    # --- the worked layout: root id 5 holding line id 9 with one 3-D polyline
    WORKED_POINTS = [(1.0, 2.0, 3.0), (4.5, -5.5, 6.25), (1000000.125, 6500000.5, -12.0)]
    worked = SIGNATURE + container("grup", idnr(5), container("line", idnr(9), chunk("gl3d", vertices3(WORKED_POINTS))))
    write("worked_line.zmt", worked)

    # --- a drawing with most chunk kinds
    line_chunk = container(
        "line",
        fixed("Colr", bytes([0x00, 0x00, 0xFF, 0x80])),       # lcol r0 g0 b1 a128
        fixed("Size", struct.pack("<f", 2500.0)),              # lwid 2.5
        idnr(21),
        i32("hide", 1),
        i32("cplx", 7),                                         # the writer's tag for lstx
        i32("ipre", 3),                                         # icid
        text("name", "route A"),
        text("clsc", "scale"),                                  # cscl
        chunk("fwgt", struct.pack("<d", 700.5)),                # double fwgt
        i32("lblg", 11),
        fixed("Styl", b"\x05"),
        fixed("Font", b"abcdef"),
        fixed("Scmn", b"12345678"),
        chunk("abcd", b"xyz"),                                  # unknown: skipped
        chunk("gl3d", vertices3([(0, 0, 0), (10, 0, 1), (10, 10, 2)])),
        chunk("glat", struct.pack("<I", code("zma1"))),
        chunk("glvd", struct.pack("<3d", 0.5, 1.5, 2.5)),
        chunk("glat", struct.pack("<I", 77)),
        chunk("glvi", struct.pack("<2i", -1, 9)),
        chunk("glin", struct.pack("<4d", 1, 2, 3, 4)),
        chunk("garc", struct.pack("<5dB", 0.0, 1.5707963267948966, 100.0, 200.0, 10.0, 1)),
        chunk("garc", struct.pack("<5dB2d", 0.0, 3.141592653589793, 0.0, 0.0, 2.0, 0, 4.0, 8.0)),
        chunk("gela", struct.pack("<7dB", 0.1, 0.2, 5.0, 6.0, 3.0, 2.0, 0.5, 1)),
        chunk("gnur", struct.pack("<I", 4) + vertices3([(0, 0, 0), (1, 1, 0), (2, 1, 0), (3, 0, 0)])
              + struct.pack("<I", 8) + struct.pack("<8d", 0, 0, 0, 0, 1, 1, 1, 1)),
    )
    custom = struct.pack("<I", 3)
    for key, value in ((b"FileType", b"Background"), (b"owner", b"survey"), (b"FileType", b"Lineplanning")):
        custom += struct.pack("<I", len(key)) + key + struct.pack("<I", len(value)) + value
    layer = container(
        "grup",
        i32("lyid", 42),
        text("layr", "LAYER1"),
        text("wkte", "PROJCS[\"x\"]"),
        f64("lwid", 0.75),
        idnr(2),
        chunk("lcol", bytes([0x00, 0x00, 0xFF, 0x80])),         # P2: r1 g0 b0 a128
        chunk("cstm", custom),
        line_chunk,
        container("icon", chunk("pos2", struct.pack("<2d", 1, 2)), chunk("pos3", struct.pack("<3d", 3, 4, 5)),
                  fixed("Colr", bytes([10, 20, 30, 255])), f64("rad1", 2.5), idnr(30)),
        container("icon", chunk("pos3", struct.pack("<3d", 3, 4, 5)), chunk("pos2", struct.pack("<2d", 1, 2)), idnr(31)),
        container("labl", chunk("pos3", struct.pack("<3d", 7, 8, 9)), fixed("Colr", bytes([255, 0, 0, 255])),
                  text("text", "label")),
        container("pcld", chunk("data", vertices3([(1, 1, 1), (2, 2, 2)])), chunk("decm", struct.pack("<I", 4)),
                  fixed("Size", struct.pack("<f", 2500.0)), flags=3),
        container("tmsh", chunk("vtcs", vertices3([(0, 0, 0), (1, 0, 0), (0, 1, 1)])),
                  chunk("trgs", struct.pack("<3I", 0, 1, 2)), fixed("Colr", bytes([0, 255, 0, 255]))),
        container("area", f64("comd", 1.25), chunk("edge", b"\x00"), chunk("gl3d", vertices3([(0, 0, 0), (5, 0, 0), (5, 5, 0)])),
                  chunk("edge", b"\x01"), chunk("glin", struct.pack("<6d", 1, 1, 2, 1, 2, 2)),
                  chunk("fill", bytes([1, 2, 3, 4]))),
        container("grup", text("layr", "SUB"), container("line", idnr(22))),
    )
    mixed = SIGNATURE + container("grup", idnr(1), text("name", "root"), layer) + chunk("abcd", b"123")
    write("mixed.zmt", mixed)

    # --- two top-level groups merge into one root; a 'grup' without children flag is skipped
    merged = (SIGNATURE + container("grup", container("line", idnr(7)))
              + container("grup", container("line", idnr(7)), container("line", idnr(0)))
              + chunk("grup", b"", 0))
    write("merged.zmt", merged)


    # --- containers
    def record(kind, payload, little=None, size64=None):
        """32-byte record header, then the payload. little=None: classic
        (big-endian) form; else the extended form in that byte order."""
        if little is None:
            head = struct.pack(">IiH", kind, len(payload), 0) + b"\x00" + b"\x00" + b"\x00" + b"\x00\x00" + bytes(9) + bytes(8)
        else:
            order = "<" if little else ">"
            size32 = len(payload) if size64 is None else -1
            head = (struct.pack(order + "IiH", kind, size32, 0) + b"\x01" + b"\x00" + (b"\x01" if little else b"\x00")
                    + struct.pack(order + "H", 0) + struct.pack(order + "q", len(payload) if size64 is None else size64)
                    + bytes(9))
        assert len(head) == 32
        return head + payload


    def tdr(records, version="2.1"):
        return ("%%%% %s %s %s\n" % ("TDR", version, "Binary")).encode() + b"% made by make_fixtures.py\n" + b"%%\x0c\n" + records


    def zmt_records(stream, second_kind=1600, little=None):
        data = record(second_kind, stream, little)
        return record(10640, data, little)


    END = record(999999999, b"")
    write("container_classic.tdr", tdr(zmt_records(worked) + END))
    write("container_little.tdr", tdr(zmt_records(mixed, little=True) + END))
    write("container_big_extended.tdr", tdr(zmt_records(worked, little=False) + END))
    write("container_wrong_second.tdr", tdr(zmt_records(worked, second_kind=10641) + END))
    write("container_version3.tdr", tdr(zmt_records(worked) + END, version="3.0"))
    write("container_no_end.tdr", tdr(b"".join(record(5, b"ab") for _ in range(1500))))
    write("container_64bit_size.tdr", tdr(record(10640, b"", little=True, size64=5000000000)))


if __name__ == "__main__":
    main()
