#!/usr/bin/env python3
"""Writes 200 events of kinds 1 to 12 (with and without direction marks) as
a binary file, and the cells an event table must show for them: the label,
the begin in GMT with six fraction digits, the value with its unit and the
flag mark, formatted here from the same numbers.

usage: event_table.py <output folder> <message source msg_usa.txt>

events.bin: n (u32), n code bytes, n durations (f64), n begins (f64, seconds
after 1 January 1970 with fractions of 1/64 s), n values (f32), n flag words
(u32). cells.txt: per event "label|begin|value|flag". sorted.txt: the begin
cells in the order of the begins.
"""
import datetime
import random
import struct
import sys

out, message_file = sys.argv[1], sys.argv[2]
messages = {}
with open(message_file, encoding="cp1252") as f:
    for line in f:
        if "\t" in line and not line.startswith("#"):
            key, text = line.rstrip("\n").split("\t", 1)
            messages[key] = text


def m(section, entry):
    return messages["%d.%03d" % (section, entry)]


# Measuring system 0: captions U, I, P; no second captions.
c1, c2, c3 = m(26, 53), m(26, 54), m(26, 55)
names = {}
for k in (1, 2, 3):
    names[k] = "%s %s " % (c1, m(63, 25 + k - 1))
names[4] = "%s %s " % (c1, m(63, 31))
for k in (5, 6, 7, 8):
    names[k] = "%s %s " % (c2, m(63, 32 + k - 5))
for k in (9, 10, 11):
    names[k] = "%s %s " % (c3, m(63, 36 + k - 9))
names[12] = "%s %s " % (c3, m(63, 39))
units = {k: "[V]" if k <= 4 else "[A]" if k <= 8 else "[W]" for k in range(1, 13)}
marks = {0x00: "", 0x40: ">", 0x80: "", 0xC0: "<"}
flag_mark = m(2, 93)[0]

rng = random.Random(87)
n = 200
codes, durations, begins, values, flags = [], [], [], [], []
seconds = rng.sample(range(1_600_000_000, 1_700_000_000), n)
for i in range(n):
    kind = 1 + i % 12
    codes.append(kind | (0x00, 0x40, 0x80, 0xC0)[(i // 12) % 4])
    durations.append(rng.choice((0.02, 0.5, 3.25, 61.0, 4000.0)))
    begins.append(seconds[i] + rng.randrange(64) / 64.0)
    values.append(struct.unpack("<f", struct.pack("<f", rng.uniform(-1.0, 1.0) * 10.0 ** rng.randrange(-2, 6)))[0])
    flags.append(rng.choice((0, 0x10, 0x10010, 0x20)))

with open(out + "/events.bin", "wb") as f:
    f.write(struct.pack("<I", n))
    f.write(bytes(codes))
    f.write(struct.pack("<%dd" % n, *durations))
    f.write(struct.pack("<%dd" % n, *begins))
    f.write(struct.pack("<%df" % n, *values))
    f.write(struct.pack("<%dI" % n, *flags))


def begin_cell(begin):
    whole = int(begin)
    fraction = round((begin - whole) * 1_000_000)
    t = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc) + datetime.timedelta(seconds=whole)
    return " " + t.strftime("%d.%m.%Y %H:%M:%S") + ",%06d" % fraction


with open(out + "/cells.txt", "w") as f:
    for i in range(n):
        kind, mark = codes[i] & 0x3F, marks[codes[i] & 0xC0]
        label = " " + names[kind] + mark
        value = ("%10.4g %3s" % (values[i], units[kind])).replace(".", ",")
        flag = flag_mark if flags[i] & 0x10 else " "
        f.write("%s|%s|%s|%s\n" % (label, begin_cell(begins[i]), value, flag))

with open(out + "/sorted.txt", "w") as f:
    for begin in sorted(begins):
        f.write(begin_cell(begin) + "\n")
