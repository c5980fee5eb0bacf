"""Writes a version block that no resource compiler would write, one of:

    counts             string counts a resource compiler would not write: a
                       Comments value counted 0 and a CompanyName "Next" whose
                       count leaves out the terminator that follows it. The
                       ANSI query converts only the counted characters, so
                       neither reaches the reader's block terminated by the
                       platform.
    lengths            a whole block whose string table comes last: the
                       control for the four below.
    root-past-block    a root that claims far more bytes than the block holds.
    root-without-room  a root that claims a little more than it holds, so that
                       the room behind it for the ANSI copies falls short.
    root-too-short     a root shorter than its own header.
    child-past-parent  a string table that claims more bytes than the part of
                       the block around it.
    value-too-short    a value that claims fewer bytes than its key: what
                       follows it is no node.
    root-2-past, root-4-past
                       a root that claims 2 or 4 bytes more than the block
                       holds, its last value double-byte text.
    root-type-2        a root of type 2 counting 26: text to the query, 52
                       bytes, where a check of types 0 and 1 alone sees 26;
                       over a string table that claims more than its parent.
    root-type-0x20     a root whose type byte makes the query walk the whole
                       block as nodes of another layout.
    value-type-2       a string value of type 2.
    count-past-node    a value whose count runs into the next value's node.
    key-past-node      a value whose key's terminator lies past its node.
    zero-length-key    a child of length 0 that has a key: the query
                       compares it, and it names a value.
    zero-length-end    a child of length 0 with an empty key, after the
                       first value: Wine's query stops there; Windows
                       documents nothing of it.
    short-translation  a translation value of 2 bytes, before the 2 bytes
                       that would choose the Japanese table.

    version_blocks.py NAME OUTPUT.bin
"""
import struct
import sys


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def node(key, value=b"", count=0, text=True, children=(), kind=None):
    """One node of the block: length, value count, type, key, value, children, each on a 4-byte boundary."""
    kind = (1 if text else 0) if kind is None else kind
    body = pad(struct.pack("<HHH", 0, count, kind) + (key + "\0").encode("utf-16-le")) + value
    for child in children:
        body = pad(body) + child
    return struct.pack("<H", len(body)) + body[2:]


def string(key, text, count=None):
    return node(key, (text + "\0").encode("utf-16-le"), len(text) + 1 if count is None else count)


def with_length(data, length):
    return struct.pack("<H", length) + data[2:]


FIXED = struct.pack("<13I", 0xFEEF04BD, 0x00010000, 0x00060000, 0, 0x00060000, 0, 0x3F, 0, 0x4, 0x2, 0, 0, 0)
TRANSLATION = node("VarFileInfo", children=[
    node("Translation", struct.pack("<HH", 0x0409, 0x04B0), 4, text=False),
])


def root(*children, count=len(FIXED), kind=0):
    return node("VS_VERSION_INFO", FIXED, count, children=children, kind=kind)


def lengths(table_length=None, first_length=None, last="Last", **root_form):
    """The string table last, so that its values lie at the end of the block."""
    first = string("CompanyName", "Lengths")
    if first_length is not None:
        first = with_length(first, first_length)
    table = node("040904B0", children=[first, string("ProductName", last)])
    if table_length is not None:
        table = with_length(table, table_length)
    return root(TRANSLATION, node("StringFileInfo", children=[table]), **root_form)


def table(*values):
    return root(TRANSLATION, node("StringFileInfo", children=[node("040904B0", children=values)]))


def short_translation():
    """The value counts 2 bytes of the 4 in its node."""
    translation = node("VarFileInfo", children=[
        node("Translation", struct.pack("<HH", 0x0411, 0x04B0), 2, text=False),
    ])
    return root(
        translation,
        node("StringFileInfo", children=[
            node("040904B0", children=[string("CompanyName", "Default")]),
            node("041104B0", children=[string("CompanyName", "Japanese")]),
        ]),
    )


def key_past_node():
    """CompanyName's node ends where its key's terminator would begin."""
    key = "CompanyName"
    cut = struct.pack("<HHH", 6 + 2 * len(key), 0, 1) + key.encode("utf-16-le")
    return table(cut, string("ProductName", "Next"))


def counts():
    return root(
        node("StringFileInfo", children=[
            node("040904B0", children=[
                string("Comments", "", 0),
                string("CompanyName", "Next", 4),
                string("ProductName", "Whole", 6),
            ]),
        ]),
        TRANSLATION,
    )


BLOCKS = {
    "counts": counts,
    "lengths": lengths,
    "root-past-block": lambda: with_length(lengths(), 0xFFF0),
    "root-without-room": lambda: with_length(lengths(), len(lengths()) + 8),
    "root-too-short": lambda: with_length(lengths(), 4),
    "child-past-parent": lambda: lengths(table_length=0x400),
    "value-too-short": lambda: lengths(first_length=8),
    "root-2-past": lambda: with_length(lengths(last="\u65e5\u672c"), len(lengths(last="\u65e5\u672c")) + 2),
    "root-4-past": lambda: with_length(lengths(last="\u65e5\u672c"), len(lengths(last="\u65e5\u672c")) + 4),
    "root-type-2": lambda: lengths(table_length=0x400, count=26, kind=2),
    "root-type-0x20": lambda: lengths(kind=0x20),
    "value-type-2": lambda: table(string("CompanyName", "Lengths"), node("ProductName", "Two\0".encode("utf-16-le"), 4, kind=2)),
    "count-past-node": lambda: table(string("FileVersion", "1, 1, 0, 0", 11 + 16), string("LegalCopyright", "Next")),
    "key-past-node": key_past_node,
    "zero-length-key": lambda: table(string("ProductName", "Named"), with_length(string("CompanyName", "Zero"), 0)),
    "zero-length-end": lambda: table(string("CompanyName", "Lengths"), b"\0" * 8, string("ProductName", "Hidden")),
    "short-translation": short_translation,
}

with open(sys.argv[2], "wb") as output:
    output.write(BLOCKS[sys.argv[1]]())
