#!/usr/bin/env python3
"""Independent writers of the transient records' input files (Python struct).

  plain PATH N ROWS B1 .. BN   a raw block of ROWS rows of N 16-bit samples,
      column k holding Bk + row.
  gps PATH N T1 .. TR          a time-stamped raw block, one row per time Ti
      (seconds, then the fraction in units of 1/4294967295 s), column k of
      row r holding the float 10 k + r.
  online PATH GEN POINTS CUT KEY1 .. KEYN   an online transient file of N
      channels: header texts "KEYk x y 0.5", gains 1.0, separators 0xEE,
      base 1700000000 with fraction 2147483648 (GEN 2) or the bytes 9, 8
      (GEN 1), interval 1e-6 s (double), POINTS rows of samples
      100 k + row, three words 7, the closing byte; CUT bytes removed from
      its end.
  Several commands in one run are separated by "+".
"""
import struct
import sys


def plain(path, n, rows, bases):
    out = b"".join(struct.pack("<%dh" % n, *[bases[k] + r for k in range(n)]) for r in range(rows))
    with open(path, "wb") as f:
        f.write(out)


def gps(path, n, times):
    out = b""
    for r, t in enumerate(times):
        seconds = int(t)
        fraction = round((t - seconds) * 4294967295)
        out += struct.pack("<II", seconds, fraction)
        out += struct.pack("<%df" % n, *[10.0 * (k + 1) + r for k in range(n)])
    with open(path, "wb") as f:
        f.write(out)


def online(path, gen, points, cut, keys):
    out = b""
    for key in keys:
        out += ("%s x y 0.5" % key).encode().ljust(128, b"\0") + struct.pack("<f", 1.0) + b"\xee"
    out += struct.pack("<I", 1700000000)
    out += struct.pack("<I", 2147483648) if gen == 2 else bytes([9, 8])
    out += struct.pack("<d", 1e-6) + struct.pack("<i", points) + struct.pack("<iii", 7, 7, 7) + b"\xee"
    for r in range(points):
        out += b"".join(struct.pack("<h", 100 * (k + 1) + r) for k in range(len(keys)))
    out += b"\xee"
    if cut:
        out = out[:-cut]
    with open(path, "wb") as f:
        f.write(out)


def run(args):
    kind = args[0]
    if kind == "plain":
        n = int(args[2])
        plain(args[1], n, int(args[3]), [int(b) for b in args[4:4 + n]])
    elif kind == "gps":
        gps(args[1], int(args[2]), [float(t) for t in args[3:]])
    elif kind == "online":
        online(args[1], int(args[2]), int(args[3]), int(args[4]), args[5:])


if __name__ == "__main__":
    # Several files in one run: commands separated by "+".
    command = []
    for word in sys.argv[1:] + ["+"]:
        if word == "+":
            if command:
                run(command)
            command = []
        else:
            command.append(word)
