#!/usr/bin/env python3
"""Sampled channels and their expected RMS and power spectra, computed here
on their own with a direct discrete Fourier transform (no FFT), for the
tests of the derived quantities. Its output is kept beside the tests:
python3 spectrum_fixtures.py > spectrum_cases.txt

Output, one block per case:
  spectrum NAME N            (or: power NAME N)
  u x0 x1 ...                the voltage (or only) channel's N samples
  i x0 x1 ...                the current channel (power cases only)
  expect K RE IM             expected line K (several lines)
  end

A record of N samples that is not a power of two is transformed over its
first M = 2^floor(log2 N) samples. RMS lines: line 0 is the mean, line k the
RMS value of its component, X_k * 2 * sqrt(0.5) / M. Power lines: U times
the conjugate of I of the RMS-scaled lines (every line, 0 too, scaled by
2 * sqrt(0.5) / M), written as (imaginary, real).
"""
import cmath
import math


def points(n):
    m = 1
    while m * 2 <= n:
        m *= 2
    return m


def dft_line(samples, k, m):
    return sum(samples[i] * cmath.exp(-2j * math.pi * i * k / m) for i in range(m))


def rms_line(samples, k):
    m = points(len(samples))
    x = dft_line(samples, k, m)
    return x / m if k == 0 else x * 2.0 * math.sqrt(0.5) / m


def power_line(u, i, k):
    m = points(len(u))
    scale = 2.0 * math.sqrt(0.5) / m
    uk = dft_line(u, k, m) * scale
    ik = dft_line(i, k, m) * scale
    p = uk * ik.conjugate()
    return complex(p.imag, p.real)  # printed as (reactive, active)


def f32(values):
    # The channels hold 32-bit floats: round as they will be stored.
    import struct
    return [struct.unpack("<f", struct.pack("<f", v))[0] for v in values]


def emit(kind, name, channels, lines):
    n = len(channels[0])
    print(f"{kind} {name} {n}")
    for tag, samples in zip("ui", channels):
        print(tag, " ".join(repr(v) for v in samples))
    for k, value in lines:
        print(f"expect {k} {value.real!r} {value.imag!r}")
    print("end")


def main():
    root2 = math.sqrt(2.0)
    cos8 = f32([root2 * math.cos(2 * math.pi * i / 8) for i in range(8)])
    sin8 = f32([root2 * math.sin(2 * math.pi * i / 8) for i in range(8)])
    ones8 = [1.0] * 8
    mains = f32([325.27 * math.cos(2 * math.pi * 8 * i / 1024) + 32.527 * math.cos(2 * math.pi * 40 * i / 1024)
                 for i in range(1024)])
    cos12 = f32([root2 * math.cos(2 * math.pi * i / 8) for i in range(12)])

    emit("spectrum", "cosine8", [cos8], [(k, rms_line(cos8, k)) for k in range(8)])
    emit("spectrum", "ones8", [ones8], [(k, rms_line(ones8, k)) for k in range(8)])
    emit("spectrum", "mains1024", [mains], [(k, rms_line(mains, k)) for k in (0, 1, 8, 40, 41, 984, 1016)])
    emit("spectrum", "cosine12", [cos12], [(k, rms_line(cos12, k)) for k in range(8)])
    emit("power", "cos_cos", [cos8, cos8], [(k, power_line(cos8, cos8, k)) for k in range(8)])
    emit("power", "cos_sin", [cos8, sin8], [(k, power_line(cos8, sin8, k)) for k in range(8)])
    emit("power", "ones", [ones8, ones8], [(k, power_line(ones8, ones8, k)) for k in range(8)])


if __name__ == "__main__":
    main()
