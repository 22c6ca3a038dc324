#!/usr/bin/env python3
"""A first-generation feeder measurement as the recorder keeps it on its
disk, written with struct from the record layout alone.

Usage: m4_feeder_measurement.py FOLDER NAME

Writes FOLDER/NAME.def (the definition, its record layout in the
"[AppendixM4]" section, ending in a zero byte), FOLDER/NAME.M4I (the
first-generation index: group, begin, end, offset and length, times in
ticks of 18.20648193 per second from "MeasPeriodStart") and FOLDER/NAME.M4
(the record groups, each between two copies of its group number).

The scenario: two hours of one-minute records ("MeanInterval" 96000 at a
sample time of 1/25600 s), 230 V on every phase; outgoing feeder 3 (the
definition's feeder 4) carries 100 A and 20 kW per phase, outgoing
feeder 5 (the definition's feeder 6) 50 A and 10 kW; every other input and
every reactive power is 0. Voltages and currents are stored as squares.
"""
import struct
import sys

TICKS = 18.20648193
PERIOD_START = 1704067200
RECORDS = 120
PER_GROUP = 30
SAMPLE_TIME = 1.0 / 25600
MEAN_INTERVAL = 96000

CURRENT_INPUTS = 37  # four at the transformer feed, three per outgoing feeder
POWER_INPUTS = 36    # three per feeder
LOADS = {3: (100.0, 20000.0), 5: (50.0, 10000.0)}  # outgoing feeder: A, W per phase


def current_input(feeder, phase):
    return phase - 1 if feeder == 0 else 3 + 3 * (feeder - 1) + phase


def power_input(feeder, phase):
    return 3 * feeder + phase - 1


def appendix():
    lines = ["[AppendixM4]", "BLOCK", "-1", "sampletime", "8", "MeanInterval", "4", "nominalVoltage", "4",
             "SyncByte", "1", "BLOCK", "1", "time", "4", "timelo", "4"]
    for name, count in (("U", 3), ("Umax", 3), ("Umin", 3), ("I", CURRENT_INPUTS), ("Imax", CURRENT_INPUTS),
                        ("Imin", CURRENT_INPUTS), ("P", POWER_INPUTS), ("Pmax", POWER_INPUTS),
                        ("Pmin", POWER_INPUTS), ("Q", POWER_INPUTS), ("Qmax", POWER_INPUTS),
                        ("Qmin", POWER_INPUTS)):
        lines += ["BLOCK", str(count), name, "4"]
    lines += ["BLOCK", "1", "SyncByte", "1", "END", "0"]
    return lines


def definition():
    lines = ["[Section]", "description", '"Feeder test"', "DeviceType", "1", "MeanInterval", str(MEAN_INTERVAL),
             "MeasPeriodStart", str(PERIOD_START), "MeasureVersion", "1", "Einheit", "0"]
    names = {1: "Incomer@transformer", 4: "Press@hall 1", 6: "Fan@roof"}
    for n in range(1, 13):
        lines += ["Abgang%d" % n, '"%s"' % names.get(n, "F%d@" % n), "Aktiv%d" % n, "1"]
    return ("\r\n".join(lines + appendix()) + "\r\n").encode() + b"\0"


def record(k):
    amps, watts = [0.0] * CURRENT_INPUTS, [0.0] * POWER_INPUTS
    for feeder, (a, w) in LOADS.items():
        for p in (1, 2, 3):
            amps[current_input(feeder, p)] = a * a
            watts[power_input(feeder, p)] = w
    volts = [230.0 * 230.0] * 3
    values = volts * 3 + amps * 3 + watts * 3 + [0.0] * (3 * POWER_INPUTS)
    return struct.pack("<II%df" % len(values), ticks(k), 0, *values) + b"@"


def ticks(k):
    """The stored time of record k: the end of its minute."""
    return int(round(60 * (k + 1) * TICKS))


def main():
    folder, name = sys.argv[1], sys.argv[2]
    header = struct.pack("<dif", SAMPLE_TIME, MEAN_INTERVAL, 230.0) + b"@"
    data, index = b"", b""
    for g in range(RECORDS // PER_GROUP):
        first, last = g * PER_GROUP, (g + 1) * PER_GROUP - 1
        body = header + b"".join(record(k) for k in range(first, last + 1))
        group = struct.pack("<I", g + 1) + body + struct.pack("<I", g + 1)
        index += struct.pack("<5I", g + 1, ticks(first), ticks(last) + int(TICKS) + 1, len(data), len(group))
        data += group
    with open("%s/%s.def" % (folder, name), "wb") as f:
        f.write(definition())
    with open("%s/%s.M4I" % (folder, name), "wb") as f:
        f.write(index)
    with open("%s/%s.M4" % (folder, name), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
