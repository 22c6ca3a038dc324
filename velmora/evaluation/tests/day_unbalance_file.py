#!/usr/bin/env python3
"""Independent writer of a day (TD) data file and its index as the recorder
stores them, for the unbalance of the day's 144 ten-minute positions.

usage: day_unbalance_file.py SPEC_JSON
  {"format2k": path of the shipped layout file,
   "data": data file to write, "index": index file to write,
   "stored": the index's stored word (UTC seconds),
   "group": the data group's number,
   "days": [{"end": UTC seconds of the day's end (its record time),
             "filled": [positions 0..143 the recorder measured],
             "voltage": [[rms, degrees] x 3], "current": [[rms, degrees] x 3],
             "step": volts taken from phase 2's rms per position}]}

The record follows the [AppendixTD] section of the layout file (blocks of
fields, each block repeated per phase), the header region the index's
version header and the section's text, the group its eight sensor headers
and its records between two group words. Each position the recorder measured
holds the mean square of the sequences of the phasors: positive
(X1 + a X2 + a^2 X3) / 3, negative (X1 + a^2 X2 + a X3) / 3 and zero
(X1 + X2 + X3) / 3; the others hold 0.
"""
import cmath
import json
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measurement_fixtures  # noqa: E402  (the index writer)

SYNC = b"@"
VERSION = "20260101"  # the recorder's firmware date: no old file
A = cmath.exp(2j * math.pi / 3)


def section(path, name):
    """The appendix section's text and its blocks: [(repeat, [(field, size)])]."""
    text = open(path, "rb").read().decode("latin-1").replace("\r\n", "\n")
    start = text.index("[%s]\n" % name)
    words = text[start:].split("\n")[1:]
    blocks, fields, k = [], None, 0
    while k + 1 < len(words):
        key, value = words[k], int(words[k + 1])
        k += 2
        if key == "END":
            break
        if key == "BLOCK":
            fields = []
            blocks.append((value, fields))
        else:
            fields.append((key, value))
    end = text.index("END\n0\n", start) + len("END\n0\n")
    return text[start:end].replace("\n", "\r\n"), blocks


def sequences(phasors):
    x = [cmath.rect(r, math.radians(d)) for r, d in phasors]
    return {"rotsyst1": abs(x[0] + A * x[1] + A * A * x[2]) / 3,
            "rotsyst2": abs(x[0] + A * A * x[1] + A * x[2]) / 3,
            "nullsyst": abs(x[0] + x[1] + x[2]) / 3}


def day_vectors(day):
    vectors = {}
    for prefix, key in (("", "voltage"), ("I", "current")):
        for name in ("rotsyst1", "rotsyst2", "nullsyst"):
            vectors[prefix + name] = [0.0] * 144
        for m in day["filled"]:
            phasors = [list(p) for p in day[key]]
            if key == "voltage":
                phasors[1][0] -= day.get("step", 0.0) * m
            for name, magnitude in sequences(phasors).items():
                vectors[prefix + name][m] = magnitude * magnitude
    return vectors


def record(blocks, day):
    vectors = day_vectors(day)
    out = bytearray()
    for repeat, fields in blocks:
        if repeat < 0:
            continue  # the sensor headers lead the group, not the record
        for _ in range(repeat):
            for name, size in fields:
                if name == "time":
                    out += struct.pack("<I", day["end"])
                elif name == "SyncByte":
                    out += SYNC
                elif name in vectors:
                    assert size == 4 * 144, (name, size)
                    out += struct.pack("<144f", *vectors[name])
                else:
                    out += bytes(size)
    return out


def headers(blocks):
    out = bytearray()
    for repeat, fields in blocks:
        if repeat >= 0:
            continue
        for sensor in range(-repeat):
            for name, size in fields:
                if name == "SyncByte":
                    out += SYNC
                elif name == "Sensor_Id":
                    out += ("sensor %d" % (sensor + 1)).encode().ljust(size, b"\0")
                else:
                    out += bytes(size)
    return out


def version_header(spec):
    """The index's header after its length word: the data file repeats it."""
    path = spec["data"] + ".header"
    measurement_fixtures.write_index({"path": path, "stored": spec["stored"], "version": VERSION, "records": []})
    raw = open(path, "rb").read()
    os.remove(path)
    return raw[4:]


def main():
    spec = json.load(open(sys.argv[1]))
    text, blocks = section(spec["format2k"], "AppendixTD")
    head = version_header(spec) + b"\r\n" + text.encode("latin-1")
    region = struct.pack("<I", 4 + len(head)) + head
    group = spec.get("group", 1)
    body = struct.pack("<I", group) + headers(blocks)
    for day in spec["days"]:
        body += record(blocks, day)
    body += struct.pack("<I", group)
    with open(spec["data"], "wb") as f:
        f.write(region + body)
    first, last = spec["days"][0]["end"], spec["days"][-1]["end"]
    measurement_fixtures.write_index({"path": spec["index"], "stored": spec["stored"], "version": VERSION,
                                      "records": [[group, first - 86400, 0, last, 0, len(region), len(body)]]})


if __name__ == "__main__":
    main()
