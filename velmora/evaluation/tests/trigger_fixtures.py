#!/usr/bin/env python3
"""Independent writers of the trigger records' input files (Python struct).

  probe_table KIND PATH [ARG]  the probe correction table "korrvekt.bin":
      identity (1, 0) everywhere; delay ARG e^(-i 2 pi j ARG / 65536);
      step16 (1, 0) at j multiple of 16, (0, 0) elsewhere; zero all (0, 0);
      short the identity table less its last byte.
  online PATH G ROWS GEN [CUT [WORDS]]  an online oscilloscope file of G channels
      ("UL1 header k" texts, gains 0.5 k, unused words 1000 + k and 7),
      base 1700000000, fraction 2147483648 (GEN 2) or bytes 9, 8 (GEN 1),
      interval 1/6400 s, ROWS rows of samples 100 k + row (mod 30000),
      WORDS digital words 0xF000 | (row + w) after each row's samples;
      CUT bytes removed from its end.
"""
import cmath
import math
import struct
import sys


def probe_table(kind, path, arg):
    pairs = []
    for j in range(32768):
        if kind == "identity" or kind == "short":
            pairs.append((1.0, 0.0))
        elif kind == "delay":
            w = cmath.exp(-2j * math.pi * j * int(arg) / 65536)
            pairs.append((w.real, w.imag))
        elif kind == "step16":
            pairs.append((1.0, 0.0) if j % 16 == 0 else (0.0, 0.0))
        else:
            pairs.append((0.0, 0.0))
    data = b"".join(struct.pack("<ff", a, b) for a, b in pairs)
    if kind == "short":
        data = data[:-1]
    with open(path, "wb") as f:
        f.write(data)


def online(path, g, rows, gen, cut, words):
    out = b""
    for k in range(1, g + 1):
        text = ("UL%d header %d" % (k, k)).encode().ljust(128, b"\0")
        out += text + struct.pack("<i", 1000 + k) + struct.pack("<h", 7) + struct.pack("<f", 0.5 * k) + b"\x00"
    out += struct.pack("<I", 1700000000)
    out += struct.pack("<I", 2147483648) if gen == 2 else bytes([9, 8])
    out += struct.pack("<f", 1.0 / 6400) + struct.pack("<i", rows) + struct.pack("<i", 0) + b"\x00"
    for r in range(rows):
        out += b"".join(struct.pack("<h", (100 * k + r) % 30000) for k in range(1, g + 1))
        out += b"".join(struct.pack("<H", 0xF000 | (r + w)) for w in range(words))
    out += b"\x00"
    if cut:
        out = out[:-cut]
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    if sys.argv[1] == "probe_table":
        probe_table(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "0")
    elif sys.argv[1] == "online":
        online(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]),
               int(sys.argv[6]) if len(sys.argv) > 6 else 0, int(sys.argv[7]) if len(sys.argv) > 7 else 0)
