#!/usr/bin/env python3
"""Canned MW record groups for the data file tests, built independently of
the program: the recorder's binary_xml replies (one per group), the index
and window files the index download would have left, and the data file the
program must emulate from them (header, appendix, record groups).

usage: mw_data_file.py ENTITIES FORMAT2K OUTDIR
ENTITIES: one row per line, "id count type fixed flags" (the MW table).
"""
import math
import os
import struct
import sys

H, FOOTER = 1116, 4
BASE = 1767484800  # 2026-01-04 00:00:00 UTC
STEP = 3
GROUPS = [2, 3, 4]  # records per group
FIXED, STATUS = 0x01, 0x40
HEAD = (b"<?xml version='1.0'?>\n<command_set_result>\n  <command type='get_capability_record_data'>\n"
        b"    <result><success/></result>\n  </command>\n</command_set_result>")


def fraction(ns):
    return int(math.trunc(ns / 1e9 / 2.328306437e-10))


def value_bytes(code, v):
    if code in (0, 1):
        return struct.pack('<B', int(v) & 0xff)
    if code in (2, 3):
        return struct.pack('<H', int(v) & 0xffff)
    if code in (4, 5):
        return struct.pack('<I', int(v) & 0xffffffff)
    if code == 6:
        return struct.pack('<f', v)
    return struct.pack('<d', v)


def width(code):
    return {0: 1, 1: 1, 2: 2, 3: 2, 4: 4, 5: 4, 6: 4, 7: 8}[code]


def sample(entity, value, seconds, ns=0, status=0):
    return struct.pack('<idIII', entity, value, seconds, ns, status)


def canned_samples(group, times):
    """(entity, value, seconds, status) of one group's reply, in reply order:
    the last group puts its time line after two other entities."""
    other = []
    for j, t in enumerate(times):
        other.append((24, 50.0 + 0.001 * j, t, 0x10))
        if (group, j) in ((1, 0), (2, 2)):  # entity 2 with gaps to be filled
            other.append((2, 10.0 * (group + 1) + j, t, 0))
    other.append((7, 99.0, times[0], 0))  # a fixed entity's sample is ignored
    line = [(1, 52900.0 + 10 * group + j, t, 0x20) for j, t in enumerate(times)]
    return other + line if group == 2 else line + other


def main():
    rows = []
    for text in open(sys.argv[1]):
        f = text.split()
        if f:
            rows.append((int(f[0]), int(f[1]), int(f[2]), float(f[3]), int(f[4])))
    raw = open(sys.argv[2], 'rb').read()
    start = raw.index(b'[AppendixMW]')
    appendix = b'\r\n' + raw[start:raw.index(b'END\r\n0\r\n', start) + 8]
    out = sys.argv[3]
    for r in rows:  # the canned samples know only plain value rows
        assert r[4] & ~(FIXED | STATUS) == 0 and r[1] == 1, r
    record_length = 8 + sum(width(r[2]) + (4 if r[4] & STATUS else 0) for r in rows)

    index_header = struct.pack('<I16sci c25sI', 55, b'VERSION 20260101', b' ', 1, b' ',
                               b'2026 1 4 0 1 0 0'.ljust(24, b' ') + b'\0', BASE)
    assert len(index_header) == 55
    index, window, groups = [index_header], [bytes(55)], []
    offset = 55 + len(appendix)
    t = BASE
    for g, n in enumerate(GROUPS):
        times = [t + STEP * j for j in range(n)]
        t += STEP * n
        length = H + n * record_length + FOOTER
        reserved = 500 + g
        index.append(struct.pack('<7I', reserved, times[0], 0, times[-1], 0, offset, length))
        window.append(struct.pack('<7I', reserved, times[0], 0, times[0] - STEP, 1, times[-1], 0))
        samples = canned_samples(g, times)
        with open(os.path.join(out, 'reply_%d.bin' % g), 'wb') as f:
            f.write(HEAD + b''.join(sample(e, v, s, 0, st) for e, v, s, st in samples) + bytes(24))

        # The group: every record the default record, then the samples in
        # their records, then MW's gaps filled.
        values = [[r[3] for r in rows] for _ in times]
        status = [[1 for _ in rows] for _ in times]
        got = [[0 for _ in rows] for _ in times]
        ids = [r[0] for r in rows]
        for e, v, s, st in samples:
            k, j = ids.index(e), times.index(s)
            if rows[k][4] & FIXED:
                continue
            values[j][k], status[j][k], got[j][k] = v, st, 1
        for k, r in enumerate(rows):
            if r[4] & FIXED:
                continue
            have = [j for j in range(n) if got[j][k]]
            if not have:
                continue
            f32 = lambda x: struct.unpack('<f', struct.pack('<f', x))[0]
            for j in range(n):
                if got[j][k]:
                    continue
                before = [a for a in have if a < j]
                after = [b for b in have if b > j]
                if before and after:
                    a, b = before[-1], after[0]
                    u, v = f32(values[a][k]), f32(values[b][k])
                    values[j][k] = f32(u + f32((v - u) / (b - a)) * (j - a))
                else:
                    values[j][k] = values[(before or after)[-1 if before else 0]][k]
        body = b''.join(b'no sensor detected 1.0'.ljust(128, b' ') + struct.pack('<fhf', 0.0, 0, 1.0) + b'\x40'
                        for _ in range(8))
        group = struct.pack('<I', reserved) + body
        assert len(group) == H
        for j, s in enumerate(times):
            group += struct.pack('<II', s, fraction(0))
            for k, r in enumerate(rows):
                group += value_bytes(r[2], values[j][k])
                if r[4] & STATUS:
                    group += struct.pack('<I', status[j][k])
        group += struct.pack('<I', reserved)
        assert len(group) == length
        groups.append(group)
        offset += length
    data = struct.pack('<I', 55 + len(appendix)) + index_header[4:] + appendix + b''.join(groups)
    for name, content in (('index.bin', b''.join(index)), ('window.bin', b''.join(window)), ('expected.bin', data)):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(content)


if __name__ == '__main__':
    main()
