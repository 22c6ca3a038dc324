#!/usr/bin/env python3
"""Writes an online feeder snapshot "00000001.rt" as the recorder does:
little-endian header "<dIfII" (sample time, averaging interval, nominal
voltage, time, fraction) and three blocks of 112 floats (means, maxima,
minima). Value i of block b is b * 1000 + i + 0.5, so every slot differs.

usage: m4_snapshot.py PATH [LENGTH]   (LENGTH cuts the file short)
"""
import struct
import sys

path = sys.argv[1]
data = struct.pack("<dIfII", 1.0 / 25600, 96000, 230.0, 3600, 2147483648)
for block in range(3):
    data += struct.pack("<112f", *[block * 1000 + i + 0.5 for i in range(112)])
assert len(data) == 1368
if len(sys.argv) > 2:
    data = data[: int(sys.argv[2])]
with open(path, "wb") as out:
    out.write(data)
