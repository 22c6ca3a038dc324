#!/usr/bin/env python3
"""Writes the TSH series of the graph tests as small binary files.

Each file: uint32 count, then count float64 times (s), count float32 values,
count uint32 status words (bit 0x10000: flagged value). Little-endian.
Usage: tsh_series.py <folder>
"""
import struct
import sys
import os

FLAGGED = 0x10000


def write(folder, name, times, values, status):
    assert len(times) == len(values) == len(status)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(struct.pack("<I", len(times)))
        f.write(struct.pack("<%dd" % len(times), *times))
        f.write(struct.pack("<%df" % len(values), *values))
        f.write(struct.pack("<%dI" % len(status), *status))


def main():
    folder = sys.argv[1]
    # Ten-minute values with one gap of three intervals (1800 s > 1140 s).
    write(folder, "gap.bin", [0, 600, 1200, 3000, 3600], [230, 231, 229, 232, 230.5], [0] * 5)
    # One flagged value between unflagged neighbours.
    write(folder, "one_flag.bin", [0, 600, 1200], [230, 240, 230], [0, FLAGGED, 0])
    # Every value flagged and followed by a gap.
    write(folder, "isolated.bin", [i * 2000.0 for i in range(5)], [230.0] * 5, [FLAGGED] * 5)
    # The level-time diagram shown: 0 .. 5400 s, a gap, 9000 .. 12600 s;
    # values stepping between 226 and 234 V; 1800 and 2400 s flagged.
    times = [i * 600.0 for i in range(10)] + [9000.0 + i * 600.0 for i in range(7)]
    values = [226.0 if i % 2 == 0 else 234.0 for i in range(len(times))]
    status = [FLAGGED if t in (1800.0, 2400.0) else 0 for t in times]
    write(folder, "level_time.bin", times, values, status)


if __name__ == "__main__":
    main()
