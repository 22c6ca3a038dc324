#!/usr/bin/env python3
"""Reads the event and online files of the record download with struct, by
their published layouts, and writes the online event file a list of events
must give.

  cut INDEX DATA         index records, then the data file's groups
  onl FILE               the 28-byte online event records
  stream osc|tn FILE N   the online stream file of N channels
  msg FILE               the 76-byte event message of GETEVENTMSG
  events COUNT OUT       the online event file of the generated events
"""
import math
import struct
import sys


def cut(index_path, data_path):
    index = open(index_path, 'rb').read()
    data = open(data_path, 'rb').read()
    print('index-first-word', struct.unpack_from('<I', index, 0)[0])
    print('data-first-word', struct.unpack_from('<I', data, 0)[0])
    for k in range((len(index) - 55) // 28):
        key, bs, bf, es, ef, offset, length = struct.unpack_from('<7I', index, 55 + 28 * k)
        print('index', key, bs, bf, es, ef, offset, length)
        group = data[offset:offset + length]
        head_key, sync = struct.unpack_from('<IB', group, 0)
        n = (length - 9) // 35
        foot = struct.unpack_from('<I', group, 5 + 35 * n)[0]
        print('group', head_key, sync, n, foot, 'bytes', len(group))
        for i in range(n):
            (es1, ef1, bs1, bf1, kind, phase, value, flags, es2, ef2,
             end) = struct.unpack_from('<IIIIBBfIIIB', group, 5 + 35 * i)
            print('event', chr(kind), phase, bs1, bf1, es1, ef1, repr(value), flags,
                  'same-end' if (es1, ef1) == (es2, ef2) else 'other-end', end)
    print('size', len(data))


def onl(path):
    data = open(path, 'rb').read()
    print('size', len(data))
    for at in range(0, len(data) - len(data) % 28, 28):
        bs, bf, kind, phase, es, ef, flags, value = struct.unpack_from('<IIBB2xIIIf', data, at)
        print('event', chr(kind), phase, bs, bf, es, ef, flags, repr(value))


def stream(kind, path, channels):
    data = open(path, 'rb').read()
    at = 0
    scales = []
    for _ in range(channels):
        if kind == 'osc':
            label, zero, none, scale, end = struct.unpack_from('<128sfhfB', data, at)
            at += struct.calcsize('<128sfhfB')
        else:
            label, scale, end = struct.unpack_from('<128sfB', data, at)
            at += struct.calcsize('<128sfB')
        scales.append(scale)
        print('channel', label.rstrip(b'\0').decode(), repr(scale), end)
    if kind == 'osc':
        s, f, interval, total, one, end = struct.unpack_from('<iIfiiB', data, at)
        at += struct.calcsize('<iIfiiB')
        tail = 0
    else:
        s, f, interval, total, one, zero, none, end = struct.unpack_from('<iIdiifiB', data, at)
        at += struct.calcsize('<iIdiifiB')
        tail = 0x40
    print('start', s, f, repr(interval), total, one, end)
    body = data[at:]
    steps = (len(body) - (1 if len(body) % (2 * channels) else 0)) // (2 * channels) if channels else 0
    samples = struct.unpack_from('<%dh' % (steps * channels), body, 0)
    print('steps', steps, 'end', body[steps * 2 * channels:].hex() or '-', 'tail', tail)
    for c in range(channels):
        column = samples[c::channels]
        if column:
            print('samples', c, column[0], column[-1], min(column), max(column))
    # The RMS of the values of channel 0 over whole cycles of 'cycle' samples.
    if len(sys.argv) > 5 and steps:
        cycle = int(sys.argv[5])
        whole = (steps // cycle) * cycle
        values = [v * scales[0] for v in samples[0::channels][:whole]]
        print('rms', repr(math.sqrt(sum(v * v for v in values) / whole)) if whole else '-')


def msg(path):
    data = open(path, 'rb').read()
    fields = struct.unpack('<iii3f5f20s2if', data)
    print(' '.join(repr(f) if not isinstance(f, bytes) else f.hex() for f in fields))


def fraction(ns):
    return int(ns / 1e9 / 2.328306437e-10) & 0xFFFFFFFF


def events(count, out):
    """Event i: kind 'A' (never merged), phase i % 7 + 1, begin 1000 + i s
    and (i * 7919) % 1e9 ns, 1 s and 999999999 ns long, value i / 4, flags i."""
    blob = b''
    for i in range(count):
        number = ((i % 7 + 1) << 16) | ord('A')
        bs, bns = 1000 + i, (i * 7919) % 1000000000
        ens = bns + 999999999
        es = bs + 1 + ens // 1000000000
        ens %= 1000000000
        blob += struct.pack('<IIBB2xIIIf', bs, fraction(bns), number & 0xFF, (number >> 16) & 0xFF, es, fraction(ens),
                            i, i / 4)
    open(out, 'wb').write(blob)


if __name__ == '__main__':
    mode = sys.argv[1]
    if mode == 'cut':
        cut(sys.argv[2], sys.argv[3])
    elif mode == 'onl':
        onl(sys.argv[2])
    elif mode == 'stream':
        stream(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif mode == 'msg':
        msg(sys.argv[2])
    elif mode == 'events':
        events(int(sys.argv[2]), sys.argv[3])
