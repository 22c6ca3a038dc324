# The 32-bit pattern of each argument as a little-endian single float, read
# as a signed integer: what the class capability writes for its limits.
import struct
import sys

print(" ".join(str(struct.unpack('<i', struct.pack('<f', float(a)))[0]) for a in sys.argv[1:]))
