#!/usr/bin/env python3
"""The MW data file that the program must emulate, built independently of
the program from the recorder's binary_xml replies (one per group) and the
index and window files: header, appendix, record groups, each group's
records placed by the time line of entity 1 and its gaps filled.

usage: mw_data_file.py ENTITIES FORMAT2K OUTDIR [SIZES]
  Canned groups for the data file tests: writes the replies reply_<g>.bin,
  index.bin and window.bin as the index download would have left them, and
  the data file expected.bin. SIZES: the records of each group, separated by
  commas (2,3,4 when left out).
usage: mw_data_file.py recorded ENTITIES FORMAT2K INDEX WINDOW READER REPLIES OUT
  A recorder's own groups: INDEX and WINDOW are index and window files (55
  bytes, then 28 per group), REPLIES a folder with the reply of group g as
  reply_<g>.bin, which READER (read_binary_reply.py) decodes; writes the
  data file to OUT.
ENTITIES: one row per line, "id count type fixed flags" (the MW table).
"""
import math
import os
import struct
import subprocess
import sys

H, FOOTER = 1116, 4
TIME_LINE = 1  # MW's records take their times from entity 1
BASE = 1767484800  # 2026-01-04 00:00:00 UTC
STEP = 3
GROUPS = [2, 3, 4]  # records per group
FIXED, STATUS = 0x01, 0x40
HEAD = (b"<?xml version='1.0'?>\n<command_set_result>\n  <command type='get_capability_record_data'>\n"
        b"    <result><success/></result>\n  </command>\n</command_set_result>")


def fraction(ns):
    return int(math.trunc(ns / 1e9 / 2.328306437e-10))


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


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


def read_rows(path):
    rows = []
    for text in open(path):
        f = text.split()
        if f:
            rows.append((int(f[0]), int(f[1]), int(f[2]), float(f[3]), int(f[4])))
    for r in rows:  # MW knows only plain values and fixed bytes
        assert r[4] & ~(FIXED | STATUS) == 0, r
    return rows


def record_length(rows):
    return 8 + sum(r[1] * width(r[2]) + (4 if r[4] & STATUS else 0) for r in rows)


def read_appendix(path):
    raw = open(path, 'rb').read()
    start = raw.index(b'[AppendixMW]')
    return b'\r\n' + raw[start:raw.index(b'END\r\n0\r\n', start) + 8]


def time_line(samples, n, begin):
    """The n record times from entity 1's samples wherever they stand: the
    last one not after the listed begin first, then the later ones in reply
    order; None when fewer than n."""
    line, filled = [None] * n, 0
    for e, _, s, ns, _ in samples:
        if e != TIME_LINE:
            continue
        if (s, ns) <= begin:
            line[0] = (s, ns)
            filled = max(filled, 1)
        elif filled < n:
            line[filled] = (s, ns)
            filled += 1
        if filled == n and (s, ns) > begin:
            break
    return line if filled == n else None


def build_group(rows, reserved, n, begin, samples):
    """One record group from the reply's samples (entity, value, seconds,
    nanoseconds, status) in reply order; begin is the window's listed begin."""
    line = time_line(samples, n, begin)
    if line is None:
        sys.exit('group %d: fewer than %d samples of entity %d' % (reserved, n, TIME_LINE))
    ids = [r[0] for r in rows]
    # Every record the default record, then the samples in their records.
    values = [[[r[3]] * r[1] for r in rows] for _ in range(n)]
    status = [[1 for _ in rows] for _ in range(n)]
    got = [[0 for _ in rows] for _ in range(n)]
    at = 0
    while at < len(samples):
        e, v, s, ns, st = samples[at]
        at += 1
        j = next((j for j in range(n) if (s, ns) <= line[j]), None)
        if j is None or e not in ids or rows[ids.index(e)][4] & FIXED:
            continue
        k = ids.index(e)
        # The value store takes the entity's next samples up to the record's
        # time and keeps the latest ones.
        taken = [v]
        while at < len(samples) and samples[at][0] == e and samples[at][2:4] <= line[j]:
            taken.append(samples[at][1])
            st = samples[at][4]
            at += 1
        c = rows[k][1]
        kept = taken[-c:]
        values[j][k] = kept + [rows[k][3]] * (c - len(kept))
        status[j][k] = st
        got[j][k] += 1
    # MW: records without a sample follow the straight line between the
    # received ones, before the first the first, after the last the last.
    for k, r in enumerate(rows):
        if r[4] & FIXED:
            continue
        have = [j for j in range(n) if got[j][k]]
        if not have:
            continue
        for j in range(n):
            if got[j][k]:
                continue
            before = [a for a in have if a < j]
            after = [b for b in have if b > j]
            if before and after:
                a, b = before[-1], after[0]
                u, v = f32(values[a][k][0]), f32(values[b][k][0])
                values[j][k] = [f32(u + f32((v - u) / (b - a)) * (j - a))]
            else:
                values[j][k] = list(values[before[-1] if before else after[0]][k])
    body = b''.join(b'no sensor detected 1.0'.ljust(128, b' ') + struct.pack('<fhf', 0.0, 0, 1.0) + b'\x40'
                    for _ in range(8))
    group = struct.pack('<I', reserved) + body
    assert len(group) == H
    for j, (s, ns) in enumerate(line):
        group += struct.pack('<II', s, fraction(ns))
        for k, r in enumerate(rows):
            group += b''.join(value_bytes(r[2], x) for x in values[j][k])
            if r[4] & STATUS:
                group += struct.pack('<I', status[j][k])
    return group + struct.pack('<I', reserved)


def data_file(index_header, appendix, groups):
    return struct.pack('<I', 55 + len(appendix)) + index_header[4:] + appendix + b''.join(groups)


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


def canned(entities, format2k, out, sizes=None):
    rows = read_rows(entities)
    for r in rows:  # the canned samples know only single values
        assert r[1] == 1, r
    appendix = read_appendix(format2k)
    R = record_length(rows)
    index_header = struct.pack('<I16sci c25sI', 55, b'VERSION 20260101', b' ', 1, b' ',
                               b'2026 1 4 0 1 0 0'.ljust(24, b' ') + b'\0', BASE)
    assert len(index_header) == 55
    index, window, groups = [index_header], [bytes(55)], []
    offset = 55 + len(appendix)
    t = BASE
    for g, n in enumerate([int(x) for x in sizes.split(',')] if sizes else GROUPS):
        times = [t + STEP * j for j in range(n)]
        t += STEP * n
        length = H + n * R + FOOTER
        reserved = 500 + g
        index.append(struct.pack('<7I', reserved, times[0], 0, times[-1], 0, offset, length))
        window.append(struct.pack('<7I', reserved, times[0], 0, times[0] - STEP, 1, times[-1], 0))
        samples = [(e, v, s, 0, st) for e, v, s, st in canned_samples(g, times)]
        with open(os.path.join(out, 'reply_%d.bin' % g), 'wb') as f:
            f.write(HEAD + b''.join(sample(*x) for x in samples) + bytes(24))
        group = build_group(rows, reserved, n, (times[0], 0), samples)
        assert len(group) == length
        groups.append(group)
        offset += length
    for name, content in (('index.bin', b''.join(index)), ('window.bin', b''.join(window)),
                          ('expected.bin', data_file(index_header, appendix, groups))):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(content)


def decoded(reader, path):
    """The samples of a reply up to its first terminating record, as the
    reply reader prints them."""
    lines = subprocess.run([sys.executable, reader, path], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    samples = []
    for text in lines:
        if text == 'end':
            break
        f = text.split()
        if len(f) != 5:
            sys.exit('%s: %s' % (path, text))
        samples.append((int(f[0]), float(f[1]), int(f[2]), int(f[3]), int(f[4])))
    return samples


def recorded(entities, format2k, index_path, window_path, reader, replies, out):
    rows = read_rows(entities)
    appendix = read_appendix(format2k)
    R = record_length(rows)
    index, window = open(index_path, 'rb').read(), open(window_path, 'rb').read()
    if len(index) != len(window) or len(index) < 55 or (len(index) - 55) % 28:
        sys.exit('index and window files of %d and %d bytes' % (len(index), len(window)))
    groups = []
    offset = 55 + len(appendix)
    for g in range((len(index) - 55) // 28):
        reserved, _, _, _, _, at, length = struct.unpack_from('<7I', index, 55 + 28 * g)
        listed = struct.unpack_from('<7I', window, 55 + 28 * g)
        if listed[0] != reserved or at != offset or (length - H - FOOTER) % R:
            sys.exit('group %d: index record %r, window record %r' % (g, (reserved, at, length), listed))
        n = (length - H - FOOTER) // R
        group = build_group(rows, reserved, n, (listed[1], listed[2]),
                            decoded(reader, os.path.join(replies, 'reply_%d.bin' % g)))
        assert len(group) == length
        groups.append(group)
        offset += length
    with open(out, 'wb') as f:
        f.write(data_file(index[:55], appendix, groups))


if __name__ == '__main__':
    if sys.argv[1] == 'recorded':
        recorded(*sys.argv[2:9])
    else:
        canned(*sys.argv[1:5])
