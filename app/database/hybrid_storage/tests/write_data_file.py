#!/usr/bin/env python3
# Writes a binary data file of the hybrid storage from its layout alone:
# one '<diiI' record per argument "value:seconds:nanoseconds:status".
import struct
import sys

with open(sys.argv[1], 'ab') as out:
    for record in sys.argv[2:]:
        value, seconds, nanoseconds, status = record.split(':')
        out.write(struct.pack('<diiI', float(value), int(seconds), int(nanoseconds), int(status)))
