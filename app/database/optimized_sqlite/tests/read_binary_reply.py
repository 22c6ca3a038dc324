#!/usr/bin/env python3
# Reads a reply document followed by its binary records, as the PC does:
# prints one line per record group, "entity value seconds nanoseconds
# status" per record, and "end" at each terminator.
import struct
import sys

data = open(sys.argv[1], 'rb').read()
tag = b'</command_set_result>'
rest = data[data.index(tag) + len(tag):]
if len(rest) % 24:
    print('bad length', len(rest))
    sys.exit(1)
for offset in range(0, len(rest), 24):
    entity, value, seconds, nanoseconds, status = struct.unpack('<idiiI', rest[offset:offset + 24])
    if entity == 0 and rest[offset:offset + 24] == bytes(24):
        print('end')
    else:
        print(entity, repr(value), seconds, nanoseconds, status)
