# The CPU-load estimate's RMS share recomputed with 32-bit rounding after
# every step (struct), for n active thresholds and a mean interval.
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


n, mean = int(sys.argv[1]), int(sys.argv[2])
a = 0.0
for _ in range(n):
    a = f32(a + 0.2)
print("%.6f" % a)
if mean > 500:
    a = f32(a * 0.5)
if mean > 5000:
    a = f32(a * 0.5)
total = f32(40.0 + a)
print(int(total // 1))
