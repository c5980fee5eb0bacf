"""Writes a version block whose string counts a resource compiler would not
write: a Comments value counted 0 and a CompanyName "Next" whose count leaves
out the terminator that follows it. The ANSI query converts only the counted
characters, so neither reaches the reader's block terminated by the platform.

    version_counts.py OUTPUT.bin
"""
import struct
import sys


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def node(key, value=b"", count=0, text=True, children=()):
    """One node of the block: length, value count, type, key, value, children, each on a 4-byte boundary."""
    body = pad(struct.pack("<HHH", 0, count, 1 if text else 0) + (key + "\0").encode("utf-16-le")) + value
    for child in children:
        body = pad(body) + child
    return struct.pack("<H", len(body)) + body[2:]


def string(key, text, count):
    return node(key, (text + "\0").encode("utf-16-le"), count)


FIXED = struct.pack("<13I", 0xFEEF04BD, 0x00010000, 0x00060000, 0, 0x00060000, 0, 0x3F, 0, 0x4, 0x2, 0, 0, 0)

block = node("VS_VERSION_INFO", FIXED, len(FIXED), text=False, children=[
    node("StringFileInfo", children=[
        node("040904B0", children=[
            string("Comments", "", 0),
            string("CompanyName", "Next", 4),
            string("ProductName", "Whole", 6),
        ]),
    ]),
    node("VarFileInfo", children=[
        node("Translation", struct.pack("<HH", 0x0409, 0x04B0), 4, text=False),
    ]),
])

with open(sys.argv[1], "wb") as output:
    output.write(block)
