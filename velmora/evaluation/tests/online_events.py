#!/usr/bin/env python3
"""Writes an online event file ("00000001.rt") with Python struct, as the
recorder lays it out: little-endian records of 28 bytes (second generation:
with the status word) or 24 bytes (without it).

usage: online_events.py FILE SIZE RECORD...
RECORD: begin,beginFraction,kind,channel,end,endFraction,status,value
(value read as an integer for kind 99, else as a float; "-" for the end
seconds writes 0xFFFFFFFF, a running event). SIZE: 28 or 24. A record
"pad:N" appends N zero bytes.
"""
import struct
import sys


def record(text, size):
    b, bf, kind, channel, end, ef, status, value = text.split(",")
    end = 0xFFFFFFFF if end == "-" else int(end)
    kind = int(kind)
    head = struct.pack("<IIBBxxII", int(b), int(bf), kind, int(channel), end, int(ef))
    packed_value = struct.pack("<i", int(value)) if kind == 99 else struct.pack("<f", float(value))
    if size == 28:
        return head + struct.pack("<I", int(status)) + packed_value
    return head + packed_value


def main():
    path, size = sys.argv[1], int(sys.argv[2])
    data = b""
    for text in sys.argv[3:]:
        if text.startswith("pad:"):
            data += b"\0" * int(text[4:])
        else:
            data += record(text, size)
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
