# Reads a keyed collection block with struct: '<ii' header (total size,
# count), then per item its size, the key and the value with their NULs.
import struct
import sys

data = open(sys.argv[1], "rb").read()
size, count = struct.unpack_from("<ii", data, 0)
print("size", size, "count", count)
at = 8
for _ in range(count):
    (item,) = struct.unpack_from("<i", data, at)
    key, value = data[at + 4 : at + item].split(b"\0")[:2]
    print(key.decode() + "=" + value.decode())
    at += item
assert at == size == len(data)
