#!/usr/bin/python3
"""Writes the expected node sequence (<name>.events) and document graph
(<name>.dom) of every <name>.xml in this folder.

Made with Debian's /usr/bin/python3 and its xml.parsers.expat binding (the
same expat release the reader links), fed in 1024-byte chunks as the reader
feeds it, the last chunk (shorter than 1024 bytes, possibly empty) marked
final. Every callback except the namespace-declaration ones is one node.

    cd infrastructure/tests/data/xml/events && /usr/bin/python3 make_events.py

Text form, one node a line (bytes escaped: backslash, \\n, \\r, \\t, \\xNN
for other bytes below 0x20 and for 0x7f):
    <kind> <depth> name=<text> ns=<text> value=<text> attrs=<n>=<v>;...
with the fields each kind carries (element: name ns attrs; end element: name
ns; text, whitespace, comment: value; processing instruction and declaration:
name value). A rejected document ends with "error <line> <column>".

The .dom file lists the graph that the document model builds from those
nodes: "v <index> <alternative> <fields>" lines, then "e <from> <to>" lines
in the order of each vertex's out-edges.
"""
import glob
import os
import xml.parsers.expat

CHUNK = 1024


def esc(text):
    data = text.encode('utf-8') if isinstance(text, str) else text
    out = []
    for b in data:
        if b == 0x5c:
            out.append('\\\\')
        elif b == 0x0a:
            out.append('\\n')
        elif b == 0x0d:
            out.append('\\r')
        elif b == 0x09:
            out.append('\\t')
        elif b < 0x20 or b == 0x7f:
            out.append('\\x%02x' % b)
        else:
            out.append(chr(b) if b < 0x80 else None)
            if out[-1] is None:
                out[-1] = bytes([b]).decode('latin-1')
    # Non-ASCII bytes are written as themselves: the file is a byte image.
    return ''.join(out).encode('latin-1')


def split(name):
    if '|' in name:
        ns, local = name.split('|', 1)
        return local, ns
    return name, ''


def events(path):
    """The node list: tuples (kind, depth, name, ns, value, attrs)."""
    nodes = []
    depth = [0]
    p = xml.parsers.expat.ParserCreate(namespace_separator='|')
    p.ordered_attributes = True

    def start(name, attrs):
        depth[0] += 1
        local, ns = split(name)
        pairs = list(zip(attrs[0::2], attrs[1::2]))
        nodes.append((5, depth[0], local, ns, '', pairs))

    def end(name):
        depth[0] -= 1
        local, ns = split(name)
        nodes.append((6, depth[0], local, ns, '', None))

    def chars(data):
        kind = 15 if all(c in ' \t\r\n' for c in data) else 14
        nodes.append((kind, depth[0], '', '', data, None))

    def comment(data):
        nodes.append((2, depth[0], '', '', data, None))

    def pi(target, data):
        nodes.append((12, depth[0], target, '', data, None))

    def decl(version, encoding, standalone):
        value = ''
        if version:
            value = 'version="%s"' % version
        if encoding:
            value += (' ' if value else '') + 'encoding="%s"' % encoding
        nodes.append((16, depth[0], 'xml', '', value, None))

    p.StartElementHandler = start
    p.EndElementHandler = end
    p.CharacterDataHandler = chars
    p.CommentHandler = comment
    p.ProcessingInstructionHandler = pi
    p.XmlDeclHandler = decl
    error = None
    with open(path, 'rb') as f:
        try:
            while True:
                chunk = f.read(CHUNK)
                p.Parse(chunk, len(chunk) < CHUNK)
                if len(chunk) < CHUNK:
                    break
        except xml.parsers.expat.ExpatError as e:
            error = (e.lineno, e.offset)
    return nodes, error


def event_lines(nodes, error):
    lines = []
    for kind, depth, name, ns, value, attrs in nodes:
        line = b'%d %d' % (kind, depth)
        if kind in (5, 6):
            line += b' name=' + esc(name) + b' ns=' + esc(ns)
        if kind == 5:
            line += b' attrs=' + b';'.join(esc(k) + b'=' + esc(v) for k, v in attrs)
        if kind in (12, 16):
            line += b' name=' + esc(name)
        if kind in (2, 12, 14, 15, 16):
            line += b' value=' + esc(value)
        lines.append(line)
    if error:
        lines.append(b'error %d %d' % error)
    return lines


def dom_lines(nodes, error):
    """The graph, built by the document model's rules from the node list."""
    if error:
        return [b'error']
    vertices = []  # (alternative, fields)
    edges = {}
    stack = []
    previous = 10
    for kind, depth, name, ns, value, attrs in nodes:
        if kind == 5:
            vertices.append((0, b'name=' + esc(name) + b' ns=' + esc(ns) + b' attrs=' +
                             b';'.join(esc(k) + b'=' + esc(v) for k, v in sorted(dict(attrs).items()))))
            index = len(vertices) - 1
            if stack:
                edges.setdefault(stack[-1], []).append(index)
            stack.append(index)
        elif kind == 6:
            stack.pop()
        elif kind == 14 and stack:
            if previous == 14:
                alt, text = vertices[-1]
                vertices[-1] = (3, text + value)
            else:
                vertices.append((3, value))
                edges.setdefault(stack[-1], []).append(len(vertices) - 1)
        elif kind in (2, 12):
            vertices.append((2 if kind == 2 else 1, value))
            if stack:
                edges.setdefault(stack[-1], []).append(len(vertices) - 1)
        # An element with attributes leaves the reader on its last attribute.
        previous = 0 if kind == 5 and attrs else kind
    lines = []
    for i, (alt, fields) in enumerate(vertices):
        if alt != 0:
            fields = b'value=' + esc(fields)
        lines.append(b'v %d %d ' % (i, alt) + fields)
    for source in sorted(edges):
        for target in edges[source]:
            lines.append(b'e %d %d' % (source, target))
    return lines


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for path in sorted(glob.glob(os.path.join(here, '*.xml'))):
        nodes, error = events(path)
        stem = path[:-4]
        with open(stem + '.events', 'wb') as f:
            f.write(b''.join(line + b'\n' for line in event_lines(nodes, error)))
        with open(stem + '.dom', 'wb') as f:
            f.write(b''.join(line + b'\n' for line in dom_lines(nodes, error)))


if __name__ == '__main__':
    main()
