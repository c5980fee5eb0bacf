"""Packs the release zip: package.py DLL VERSION EPOCH OUT.zip

The same DLL, version and epoch give the same zip, byte for byte: the entries
go in sorted order, each with the epoch as its date, fixed permissions, a fixed
compression level and no extra fields.
"""
import hashlib
import sys
import time
import unicodedata
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent


def for_notepad(text):
    # CRLF, which Notepad of every Windows version shows as lines. Non-ASCII text
    # gets a UTF-8 byte order mark: with it, Notepad reads UTF-8 whatever the
    # system's code page; without it, older Notepad takes the file for the ANSI
    # code page, and CP932 instead would be garbled on any non-Japanese Windows.
    data = text.replace("\n", "\r\n").encode("utf-8")
    return data if text.isascii() else b"\xef\xbb\xbf" + data


def without_heading_marks(markdown):
    # Notepad shows Markdown's "# " as it is: a heading becomes its text over a
    # line of = (a title) or - (a section), as wide as the text is on screen.
    lines = []
    for line in markdown.splitlines():
        text = line.lstrip("#")
        level = len(line) - len(text)
        if level and text.startswith(" "):
            text = text[1:]
            width = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)
            lines += [text, ("=" if level == 1 else "-") * width]
        else:
            lines.append(line)
    return "\n".join(lines) + "\n"


def main(dll_path, version, epoch, out_path):
    dll = Path(dll_path).read_bytes()
    parts = version.split(".")
    fields = {
        "@VERSION@": version,
        "@FILE_VERSION@": ".".join(parts + ["0"]),
        "@VERSION_TEXT@": ", ".join(parts + ["0"]),
        "@SHA256@": hashlib.sha256(dll).hexdigest(),
    }
    # Names that end in .txt, so that a double-click opens them in Notepad.
    files = {
        "Orvane.dll": dll,
        "LICENSE.txt": for_notepad((HERE.parent / "LICENSE").read_text("utf-8")),
        "CHANGELOG.txt": for_notepad(without_heading_marks((HERE.parent / "CHANGELOG.md").read_text("utf-8"))),
    }
    for name in ("INSTALL.en.txt", "INSTALL.ja.txt"):
        text = (HERE / name).read_text("utf-8")
        for field, value in fields.items():
            text = text.replace(field, value)
        files[name] = for_notepad(text)
    sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in sorted(files.items()))
    # The form sha256sum --check reads, which takes CR LF line ends too.
    files["SHA256SUMS.txt"] = for_notepad(sums)

    # A zip stores local time without a zone; the epoch's UTC time is the same everywhere.
    date = time.gmtime(int(epoch))[:6]
    with zipfile.ZipFile(out_path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, data in sorted(files.items()):
            entry = zipfile.ZipInfo(name, date)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3
            entry.external_attr = 0o100644 << 16
            archive.writestr(entry, data)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__.splitlines()[0])
    main(*sys.argv[1:])
