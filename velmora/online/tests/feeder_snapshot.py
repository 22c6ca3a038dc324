#!/usr/bin/env python3
"""Writes the recorder's online feeder snapshot "00000001.rt": little-endian
header "<dIfII" (sample time, averaging interval, nominal voltage, time,
fraction), then three blocks of 112 floats (means, 10 ms maxima, minima),
each: 0-2 the phase voltages squared, 3-39 the 37 currents squared (the
transformer feed's three phases and fourth input, then feeders 1-11 with
three phases each), 40-75 the active and 76-111 the reactive powers.

Every voltage is 230 V, every current 1 A, every power 0; the feeders named
on the command line carry their own three phase currents in all blocks.

usage: feeder_snapshot.py PATH [FEEDER:I1,I2,I3 ...]   (FEEDER 1-11)
"""
import struct
import sys

path = sys.argv[1]
block = [230.0 ** 2] * 3 + [1.0] * 37 + [0.0] * 72
for item in sys.argv[2:]:
    feeder, currents = item.split(":")
    first = 3 + 4 + 3 * (int(feeder) - 1)
    for phase, current in enumerate(currents.split(",")):
        block[first + phase] = float(current) ** 2
data = struct.pack("<dIfII", 1.0 / 25600, 96000, 230.0, 3600, 0)
for _ in range(3):
    data += struct.pack("<112f", *block)
assert len(data) == 1368
with open(path, "wb") as out:
    out.write(data)
