# Big-endian fields read as the recorder sends them: two unsigned 16-bit
# values (12 34, AB CD) and a float (3F C0 00 00).
import struct

a, b = struct.unpack(">HH", bytes([0x12, 0x34, 0xAB, 0xCD]))
(f,) = struct.unpack(">f", bytes([0x3F, 0xC0, 0x00, 0x00]))
print(a, b, str(f)[:3])
