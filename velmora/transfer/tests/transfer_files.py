#!/usr/bin/env python3
"""Measurement files of one file-type kind, written with struct, and what a
series of incremental copies of them leaves at a destination.

  transfer_files.py source <index path> <data path> <json spec>
  transfer_files.py expect <index path> <data path> <json list of copies>

spec: {"versioned": bool, "header_len": 55, "block_len": n, "groups": [g...]}
g:    {"n": group number, "len": bytes, "b"/"e": calendar seconds of begin and
       end, "bs"/"es": begin and end as stored, "bf"/"ef": fractions,
       "lead"/"trail": group words when they are wrong, "seed": pattern}
copy: {"spec": spec, "lower": s, "upper": s, "stop_after": k (groups taken)}

A copy takes every group whose [b, e] meets [lower, upper]: a group whose
number is not in the destination index is appended with a new record; one
whose length or stored times differ is appended again and its record
rewritten; a group with a wrong word is left out.
"""
import json
import os
import struct
import sys


def group_bytes(g):
    n, length = g["n"], g["len"]
    seed = g.get("seed", 0)
    body = bytes(((n * 7 + seed * 13 + i) & 0xFF) for i in range(length - 8))
    return struct.pack("<I", g.get("lead", n)) + body + struct.pack("<I", g.get("trail", n))


def index_header(spec):
    size = spec.get("header_len", 55)
    h = bytearray(size)
    struct.pack_into("<I", h, 0, size)
    h[4:11] = b"VERSION"
    h[12:20] = b"2.00    "
    return bytes(h)


def leading_block(spec):
    size = spec["block_len"]
    b = bytearray((i * 3 + 1) & 0xFF for i in range(size))
    struct.pack_into("<I", b, 0, size)
    return bytes(b)


def record(versioned, n, g, offset):
    if versioned:
        return struct.pack("<7I", n, g["bs"], g.get("bf", 0), g["es"], g.get("ef", 0), offset, g["len"])
    return struct.pack("<5I", n, g["bs"], g["es"], offset, g["len"])


def write_source(index_path, data_path, spec):
    versioned = spec.get("versioned", False)
    data = leading_block(spec) if versioned else b""
    index = index_header(spec) if versioned else b""
    for g in spec["groups"]:
        offset = len(data) + g.get("gap", 0)
        data += b"\0" * g.get("gap", 0) + group_bytes(g)
        index += record(versioned, g["n"], g, offset)
    with open(index_path, "wb") as f:
        f.write(index)
    with open(data_path, "wb") as f:
        f.write(data)


def expect(index_path, data_path, copies):
    data, index_records, header = b"", {}, b""
    order = []
    for c in copies:
        spec = c["spec"]
        versioned = spec.get("versioned", False)
        if versioned and not header:
            header, data = index_header(spec), leading_block(spec)
        taken = 0
        for g in spec["groups"]:
            if g["e"] < c["lower"] or g["b"] > c["upper"]:
                continue
            if "stop_after" in c and taken >= c["stop_after"]:
                break
            taken += 1
            if g.get("lead", g["n"]) != g["n"] or g.get("trail", g["n"]) != g["n"]:
                continue
            known = index_records.get(g["n"])
            if known and (known["len"], known["bs"], known["es"]) == (g["len"], g["bs"], g["es"]):
                continue
            entry = dict(g, offset=len(data))
            data += group_bytes(g)
            if g["n"] not in index_records:
                order.append(g["n"])
            index_records[g["n"]] = entry
    versioned = any(c["spec"].get("versioned", False) for c in copies)
    with open(index_path, "wb") as f:
        f.write(header + b"".join(record(versioned, n, index_records[n], index_records[n]["offset"]) for n in order))
    with open(data_path, "wb") as f:
        f.write(data)


def main():
    what, index_path, data_path, text = sys.argv[1:5]
    if what == "source":
        write_source(index_path, data_path, json.loads(text))
    elif what == "expect":
        expect(index_path, data_path, json.loads(text))
    else:
        sys.exit("unknown command " + what)


if __name__ == "__main__":
    main()
