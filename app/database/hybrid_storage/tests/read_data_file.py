#!/usr/bin/env python3
# Reads a binary data file of the hybrid storage from its layout alone:
# 20-byte records '<diiI' (value, seconds, nanoseconds, status). Prints
# "value seconds nanoseconds status" per record, then "partial N" when the
# file ends inside a record.
import struct
import sys

data = open(sys.argv[1], 'rb').read()
whole = len(data) // 20
for k in range(whole):
    value, seconds, nanoseconds, status = struct.unpack('<diiI', data[20 * k:20 * k + 20])
    print(repr(value), seconds, nanoseconds, status)
if len(data) % 20:
    print('partial', len(data) % 20)
