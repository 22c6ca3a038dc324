#!/usr/bin/env python3
"""A downloaded transient record read on its own (Python struct), by the
layout of the transient appendix:

  transient_record_rows.py DATA INDEX [CHANNEL]

The index's first group record (after its header, whose first word is its
length) gives the group's offset in the data file. The group: its number,
four sensor blocks (128-byte text, gain, separator), base time, fraction,
rows, time-stamp mode and a separator, then one row per sample: seconds,
fraction in units of 1/4294967295 s and four float samples.

Prints for the channel (1 to 4, default 1): rows, time-stamp mode, mean
interval in seconds, the first row of the largest absolute sample, that
sample, the number of non-zero samples, and the row's time in seconds
since 1970.
"""
import struct
import sys

FRACTION = 4294967295.0


def main():
    data = open(sys.argv[1], 'rb').read()
    index = open(sys.argv[2], 'rb').read()
    channel = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    header, = struct.unpack_from('<I', index, 0)
    group, _, _, _, _, offset, length = struct.unpack_from('<IIIIIII', index, header)
    at = offset
    number, = struct.unpack_from('<I', data, at)
    assert number == group, (number, group)
    at += 4 + 4 * (128 + 4 + 1)
    _, _, rows, mode = struct.unpack_from('<IIii', data, at)
    at += 17
    assert at + 24 * rows + 4 <= offset + length, 'the rows overrun the group'
    times, samples = [], []
    for r in range(rows):
        seconds, fraction, *values = struct.unpack_from('<II4f', data, at + 24 * r)
        times.append(seconds + fraction / FRACTION)
        samples.append(values[channel - 1])
    peak = max(range(rows), key=lambda r: (abs(samples[r]), -r))
    interval = (times[-1] - times[0]) / (rows - 1) if rows > 1 else 0.0
    print(rows, mode, repr(interval), peak, repr(samples[peak]), sum(1 for s in samples if s != 0.0),
          repr(times[peak]))


main()
