#!/usr/bin/env python3
"""The index records (everything after the 55-byte header) that the PC
program's index download should write for a recorder's reply to
get_capability_record_list, computed on their own from the reply text:

  record_list_index.py REPLY FORMAT2K COLLECTION H R INTERVAL [windows] > records.bin

REPLY is the reply document, FORMAT2K the appendix file whose section
"[Appendix<COLLECTION>]" precedes the groups, H the group header length with
the group number, R the record length, INTERVAL the record interval in
seconds. Records of the first entity (id 0) are taken in id order from 0
until an id is missing; a record lacking its group number, size or either
time is left out. Each group lies H + size x R + 4 bytes long after the
ones before it, from 55 + the appendix's length (with its leading CR LF);
its begin moves back to 1 ns after the latest end of another group inside
(begin - 1.2 x INTERVAL, begin), else to 1 ns after begin - INTERVAL; the
nanoseconds become the old files' fractions. With "windows", the window
records instead: group number, listed begin, the begin of the time window
whose samples the rebuild requests (1 ns after that latest end, else after
begin - 1.2 x INTERVAL) and end, all in nanoseconds."""
import math
import re
import struct
import sys
import xml.etree.ElementTree as ET


def appendix_length(path, collection):
    text = open(path, "rb").read()
    start = text.find(b"[Appendix" + collection.encode() + b"]")
    end = text.find(b"END\r\n0\r\n", start)
    if start < 0 or end < 0:
        sys.exit("no section %s in %s" % (collection, path))
    return end + 8 - start + 2


def number(element, path):
    node = element.find(path)
    if node is None or node.text is None or not re.match(r"\s*\d", node.text):
        return None
    return int(re.match(r"\s*(\d+)", node.text).group(1))


def listed_records(reply):
    root = ET.fromstring(reply.rstrip(b"\0"))
    entity = next((e for e in root.iter("entity") if e.get("id") == "0"), None)
    if entity is None:
        return []
    by_id = {r.get("id"): r for r in entity.findall("record")}
    found = []
    i = 0
    while str(i) in by_id:
        r = by_id[str(i)]
        fields = [number(r, p) for p in ("reserved", "size", "time/begin/seconds", "time/begin/nanoseconds",
                                          "time/end/seconds", "time/end/nanoseconds")]
        if None not in fields:
            found.append(fields)
        i += 1
    return found


def ns(seconds, nanoseconds):
    return seconds * 1000000000 + nanoseconds


def fraction(nanoseconds):
    return math.trunc(nanoseconds / 1e9 / 2.328306437e-10)


def main():
    reply_path, format2k, collection, h, r, interval = sys.argv[1:7]
    windows = sys.argv[7:8] == ["windows"]
    h, r, interval = int(h), int(r), float(interval)
    records = listed_records(open(reply_path, "rb").read())
    offset = 55 + appendix_length(format2k, collection)
    step = round(interval * 1e9)
    window = round(1.2 * interval * 1e9)
    out = sys.stdout.buffer
    for group, size, bs, bns, es, ens in records:
        begin = ns(bs, bns)
        ends = [ns(o[4], o[5]) for o in records]
        inside = [e for e in ends if begin - window < e < begin]
        new_begin = (max(inside) if inside else begin - step) + 1
        length = h + size * r + 4
        if windows:
            request = (max(inside) if inside else begin - window) + 1
            out.write(struct.pack("<7I", group, bs, bns, request // 1000000000, request % 1000000000, es, ens))
        else:
            out.write(struct.pack("<7I", group, new_begin // 1000000000, fraction(new_begin % 1000000000), es,
                                  fraction(ens), offset, length))
        offset += length


if __name__ == "__main__":
    main()
