#!/usr/bin/env python3
"""Independent writer of the PC program's binary message files.

Layout: a header line (20 characters of title, the key in 4, 11 of version) in the
first 36 bytes; 73 little-endian int32 section positions at offset 36; per
section at position P: N at P-1, an unused slot, then the positions Q of
entries 1..N; per text at Q: its uint16 length at Q-1 and its bytes at Q+1.
Positions are byte offsets + 1. Section tables come in section order, then
the texts in (section, entry) order; missing entries get position 0.

usage: msgfile_writer.py SOURCE KEY OUTPUT     (source: "S.EEE<tab>text" lines)
       msgfile_writer.py --every KEY OUTPUT    (every entry 1..999 of 0..72 holds "S.EEE")
"""
import struct
import sys

SECTIONS = 73
HEADER_SIZE = 36


def read_source(path):
    texts = {}
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            line = raw[:-1] if raw.endswith(b"\r") else raw
            if not line or line.startswith(b"#"):
                continue
            number, text = line.split(b"\t", 1)
            section, entry = number.split(b".")
            assert len(entry) == 3
            texts.setdefault(int(section), {})[int(entry)] = text
    return texts


def every_entry():
    return {s: {e: b"%d.%03d" % (s, e) for e in range(1, 1000)} for s in range(SECTIONS)}


def build(texts, key):
    header = b"%-20.20s%-4.4s%-11.11s" % (b"VELMORA MESSAGES", key.encode(), b"TEXTS 1.0.0")
    out = bytearray(header + b"\n")
    out += bytes(HEADER_SIZE - len(out))
    out += bytes(4 * SECTIONS)
    tables = {}
    for s in range(SECTIONS):
        n = max(texts.get(s, {0: None}).keys()) if texts.get(s) else 0
        tables[s] = len(out)
        struct.pack_into("<i", out, HEADER_SIZE + 4 * s, len(out) + 1)
        out += struct.pack("<i", n) + bytes(4) + bytes(4 * n)
    for s in sorted(texts):
        for entry in sorted(texts[s]):
            text = texts[s][entry]
            struct.pack_into("<i", out, tables[s] + 4 * (entry + 1), len(out) + 1)
            out += struct.pack("<H", len(text)) + text
    return bytes(out)


def main():
    source, key, output = sys.argv[1:4]
    texts = every_entry() if source == "--every" else read_source(source)
    with open(output, "wb") as f:
        f.write(build(texts, key))


if __name__ == "__main__":
    main()
