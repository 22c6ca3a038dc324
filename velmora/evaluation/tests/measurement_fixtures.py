#!/usr/bin/env python3
"""Independent writer of a measurement's local files for the reader tests.

Usage: measurement_fixtures.py COMMAND JSON
  index  {"path", "versioned": bool, "header_length", "date": [Y,M,D,h,m,s] or
          "date_shift": s (the UTC time of the stored word moved by s),
          "stored": int, "version": "8 chars", "records": [[words...], ...],
          "size": optional total file length (truncates or pads)}
         versioned records: group, begin, begin fraction, end, end fraction,
         offset, length; first-generation: group, begin, end, offset, length.
  data   {"path", "header_region": Hd or 0, "appendix": text, "groups": [...]}
         a group: {"group", "headers": [[sensor text, check char], ...],
         "records": [[time, timelo, value, check char], ...] (value a float
         or a list of floats, one per variable of the record),
         "trailer": optional other trailing group number,
         "cut": optional bytes to drop from the end of the group's records,
         "begin"/"end"/"length"/"index_group": optional index words}
         "index": optional index spec (as for index, without records): the
         index of the groups written (begin and end from the first and last
         record, fractions from their timelo words).
         prints "offset length" of each group, one line each.
  raw    {"path", "groups": [[group, hexbytes, begin?, end?], ...],
          "header_region": Hd, "appendix": text, "index": optional}: groups
          of given bytes; prints "offset length".
  nfs    {"path", "announced": n, "table_offset": t, "entries":
          [[name, kind "u32"|"f32"|"bytes", values or text, count override?, offset override?,
          element size override?]]}
  summary [now, data, D, now, index, I, after, data, D2, after, index, I2]:
         the compaction summary text.
  batch  [[command, spec], ...]: several files in one run (outputs in order).
  timegm Y M D h m s ...  prints calendar.timegm of each UTC time + 2208988800.
"""
import calendar
import json
import struct
import sys
import time

BASE_1900 = 2208988800


def write_index(spec):
    out = bytearray()
    if spec.get("versioned", True):
        h = spec.get("header_length", 55)
        header = bytearray(max(h, 83) if h >= 0 else 83)
        struct.pack_into("<i", header, 0, h)
        header[4:11] = b"VERSION"
        header[12:20] = spec.get("version", "1.00    ").encode()[:8].ljust(8)
        if "date" in spec:
            y, mo, d, hh, mi, ss = spec["date"]
        else:  # the UTC time of the stored word, moved by date_shift seconds
            y, mo, d, hh, mi, ss = time.gmtime(spec["stored"] + spec.get("date_shift", 0))[:6]
        text = "%d %d %d %d %d %d %d " % (y, mo, d, 1, hh, mi, ss)
        header[26:26 + len(text)] = text.encode()
        struct.pack_into("<I", header, 51, spec["stored"] & 0xFFFFFFFF)
        out += header[:h] if 0 <= h <= len(header) else header[:55]
        fmt = "<7I"
    else:
        fmt = "<5I"
    for r in spec.get("records", []):
        out += struct.pack(fmt, *[w & 0xFFFFFFFF for w in r])
    if "size" in spec:
        out = out[:spec["size"]].ljust(spec["size"], b"\0")
    with open(spec["path"], "wb") as f:
        f.write(out)


def region(spec):
    out = bytearray()
    hd = spec.get("header_region", 0)
    if hd:
        out += struct.pack("<I", hd)
        out += spec.get("appendix", "").encode()
        if len(out) > hd:
            raise SystemExit("appendix longer than the header region")
        out = out.ljust(hd, b"\0")
    return out


def write_data(spec):
    out = region(spec)
    lines = []
    placed = []
    for g in spec["groups"]:
        start = len(out)
        body = bytearray(struct.pack("<I", g["group"]))
        for sensor, check in g.get("headers", []):
            body += sensor.encode().ljust(128, b"\0")[:128] + check.encode()
        recs = bytearray()
        for t, lo, value, check in g.get("records", []):
            values = value if isinstance(value, list) else [value]
            recs += struct.pack("<II%df" % len(values), t & 0xFFFFFFFF, lo & 0xFFFFFFFF, *values) + check.encode()
        if g.get("cut"):
            recs = recs[:-g["cut"]]
        body += recs
        body += struct.pack("<I", g.get("trailer", g["group"]))
        out += body
        lines.append("%d %d" % (start, len(body)))
        recs = g.get("records") or [[0, 0, 0, ""]]
        placed.append([g.get("index_group", g["group"]), g.get("begin", recs[0][0]), recs[0][1],
                       g.get("end", recs[-1][0]), recs[-1][1], start, g.get("length", len(body))])
    with open(spec["path"], "wb") as f:
        f.write(out)
    write_group_index(spec, placed)
    print("\n".join(lines))


def write_group_index(spec, placed):
    """The index of the groups just written, when the spec asks for one."""
    if "index" not in spec:
        return
    index = dict(spec["index"])
    if index.get("versioned", True):
        index["records"] = placed
    else:
        index["records"] = [[r[0], r[1], r[3], r[5], r[6]] for r in placed]
    write_index(index)


def write_raw(spec):
    out = region(spec)
    lines = []
    placed = []
    for g in spec["groups"]:
        group, hexbytes = g[0], g[1]
        begin, end = (g[2], g[3]) if len(g) > 3 else (0, 0)
        start = len(out)
        body = struct.pack("<I", group) + bytes.fromhex(hexbytes) + struct.pack("<I", group)
        out += body
        lines.append("%d %d" % (start, len(body)))
        placed.append([group, begin, 0, end, 0, start, len(body)])
    with open(spec["path"], "wb") as f:
        f.write(out)
    write_group_index(spec, placed)
    print("\n".join(lines))


def write_nfs(spec):
    entries = spec["entries"]
    table_offset = spec.get("table_offset", 32)
    head = bytearray(b"NFS-TEST\0\0")
    head += struct.pack("<ii", spec.get("announced", len(entries)), table_offset)
    head = head.ljust(table_offset, b"\0")
    table = bytearray()
    data = bytearray()
    data_start = table_offset + 64 * len(entries)
    for e in entries:
        name, kind, values = e[0], e[1], e[2]
        if kind == "u32":
            blob, count, size = struct.pack("<%dI" % len(values), *values), len(values), 4
        elif kind == "f32":
            blob, count, size = struct.pack("<%df" % len(values), *values), len(values), 4
        else:
            blob, count, size = values.encode(), 1, len(values)
        offset = data_start + len(data)
        if len(e) > 3 and e[3] is not None:
            count = e[3]
        if len(e) > 4 and e[4] is not None:
            offset = e[4]
        if len(e) > 5:
            size = e[5]
        data += blob
        table += name.encode().ljust(52, b"\0")[:52] + struct.pack("<iii", offset, count, size)
    with open(spec["path"], "wb") as f:
        f.write(head + table + data)


def main():
    command = sys.argv[1]
    if command == "timegm":
        values = [int(v) for v in sys.argv[2:]]
        for i in range(0, len(values), 6):
            print(calendar.timegm(tuple(values[i:i + 6])) + BASE_1900)
        return
    if command == "summary":
        spec = json.loads(sys.argv[2])
        sys.stdout.write("%s %s %10d Byte \n%s %s %10d Byte \n%s %s %10d Byte \n%s %s %10d Byte" % tuple(spec))
        return
    writers = {"index": write_index, "data": write_data, "raw": write_raw, "nfs": write_nfs}
    if command == "batch":
        for name, spec in json.loads(sys.argv[2]):
            writers[name](spec)
        return
    writers[command](json.loads(sys.argv[2]))


if __name__ == "__main__":
    main()
