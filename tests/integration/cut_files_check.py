#!/usr/bin/env python3
"""Compares the CUT index and data files of the PC program's record download
with the recorder's own reply to get_trigger_record_data for "CUT", read on
their own from the reply text:

  cut_files_check.py REPLY INDEX DATA FORMAT2K

Each event of the reply (an entity with number, value, flags, begin and end)
must be in the data file once, as kind = low byte of the number, phase = its
bits 16-23, value as float32, nanoseconds as the old files' fractions
(trunc(ns / 1e9 / 2.328306437e-10)); the three-phase events (phases 33 and
34) come on top. Prints what the test checks:

  events N same|differ            the reply's events against the file's per-phase ones
  dip-numbers N...                the numbers of the reply's "E" events
  three-phase K P KEY BS BF ES EF VALUE-OK MS KINDS
      each three-phase event of kind K: its group's key, its begin and end,
      "joined" when it holds its group's per-phase events of that kind's
      source (earliest begin, latest end, smallest value), its length in ms
      and the per-phase kinds and phases of its group, sorted
  appendix same|differ A          the data file's bytes from 55 against CR LF + the section
  data-first-word W
"""
import math
import struct
import sys
import xml.etree.ElementTree as ET


def fraction(nanoseconds):
    return math.trunc(nanoseconds / 1e9 / 2.328306437e-10)


def float32(text):
    return struct.unpack('<f', struct.pack('<f', float(text)))[0]


def reply_events(path):
    root = ET.fromstring(open(path, 'rb').read().rstrip(b'\0'))
    events = []
    for entity in root.iter('entity'):
        if entity.find('number') is None:
            continue
        number = int(entity.findtext('number'))
        events.append((number & 0xFF, (number >> 16) & 0xFF,
                       int(entity.findtext('time/begin/seconds')), fraction(int(entity.findtext('time/begin/nanoseconds'))),
                       int(entity.findtext('time/end/seconds')), fraction(int(entity.findtext('time/end/nanoseconds'))),
                       float32(entity.findtext('value')), int(entity.findtext('flags')), number))
    return events


def file_groups(index_path, data_path):
    index = open(index_path, 'rb').read()
    data = open(data_path, 'rb').read()
    groups = []
    for k in range((len(index) - 55) // 28):
        key, bs, bf, es, ef, offset, length = struct.unpack_from('<7I', index, 55 + 28 * k)
        n = (length - 9) // 35
        events = []
        for i in range(n):
            (es1, ef1, bs1, bf1, kind, phase, value, flags, _, _,
             _) = struct.unpack_from('<IIIIBBfIIIB', data, offset + 5 + 35 * i)
            events.append((kind, phase, bs1, bf1, es1, ef1, value, flags))
        groups.append((key, events))
    return groups, data


def section(path):
    text = open(path, 'rb').read()
    start = text.find(b'[AppendixCUT]')
    end = text.find(b'END\r\n0\r\n', start)
    return b'\r\n' + text[start:end + 8]


def main():
    reply_path, index_path, data_path, format2k = sys.argv[1:5]
    expected = reply_events(reply_path)
    groups, data = file_groups(index_path, data_path)
    per_phase = sorted(e for _, events in groups for e in events if e[1] not in (33, 34))
    print('events', len(expected), 'same' if per_phase == sorted(e[:8] for e in expected) else 'differ')
    print('dip-numbers', *sorted(e[8] for e in expected if e[0] == ord('E')))
    sources = {ord('V'): ord('U'), ord('F'): ord('E')}
    for key, events in groups:
        for e in events:
            if e[1] not in (33, 34) or e[0] not in sources:
                continue
            parts = [p for p in events if p[0] == sources[e[0]] and p[1] not in (33, 34)]
            begin = min((p[2], p[3]) for p in parts) if parts else None
            end = max((p[4], p[5]) for p in parts) if parts else None
            pick = min if e[0] == ord('F') else max
            value = pick(p[6] for p in parts) if parts else None
            joined = (e[2], e[3]) == begin and (e[4], e[5]) == end and e[6] == value
            ms = ((e[4] - e[2]) + (e[5] - e[3]) * 2.328306437e-10) * 1000
            print('three-phase', chr(e[0]), e[1], key, e[2], e[3], e[4], e[5], repr(e[6]),
                  'joined' if joined else 'not-joined', '%.1f' % ms,
                  ','.join(sorted('%s%d' % (chr(p[0]), p[1]) for p in events if p[1] not in (33, 34))))
    appendix = section(format2k)
    print('appendix', 'same' if data[55:55 + len(appendix)] == appendix else 'differ', len(appendix))
    print('data-first-word', struct.unpack_from('<I', data, 0)[0])


if __name__ == '__main__':
    main()
