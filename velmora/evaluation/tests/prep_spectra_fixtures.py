#!/usr/bin/env python3
"""Three-phase waveforms with harmonics and their expected symmetrical
components and power spectra, computed here on their own with a direct
discrete Fourier transform (cmath, no FFT), for the tests of the spectrum
preparations. Its output is kept beside the tests:
python3 prep_spectra_fixtures.py > prep_spectra_cases.txt

Output, one block per case:
  sequences NAME L            three phases of L samples, 128 per period
  phase P x0 x1 ...           the samples of phase P (written as floats)
  expect COMPONENT J VALUE    the bar of harmonic order J (27 zero,
                              28 positive, 29 negative sequence)
  end
  power NAME L                a voltage and a current of L samples
  u x0 ...  /  i x0 ...
  expect PART K VALUE         line K of part 3 (real) or 4 (imaginary)
  end

Sequences: the lines j * L / 128 of the three phases, X = line * 2 / L (the
amplitude), zero = |X1 + X2 + X3| / 3, positive = |X1 + a X2 + a^2 X3| / 3,
negative = |X1 + a^2 X2 + a X3| / 3 with a = e^(2 pi i / 3), each divided by
sqrt(2) (an r.m.s. value). Power: 2 U conj(I) / L^2, real part 3 and
imaginary part 4, line 0 halved.
"""
import cmath
import math
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def dft_line(samples, k):
    n = len(samples)
    return sum(samples[i] * cmath.exp(-2j * math.pi * i * k / n) for i in range(n))


def wave(n, parts):
    """Sum of (amplitude, cycles per record, phase) cosines, as floats."""
    return [f32(sum(a * math.cos(2 * math.pi * c * i / n + p) for a, c, p in parts)) for i in range(n)]


def fmt(values):
    return " ".join(repr(v) for v in values)


def sequences(name, n, phases):
    per_order = n // 128
    a = cmath.exp(2j * math.pi / 3)
    print("sequences %s %d" % (name, n))
    samples = [wave(n, parts) for parts in phases]
    for p, s in enumerate(samples, 1):
        print("phase %d %s" % (p, fmt(s)))
    for j in range(40):
        line = j * per_order
        x = [dft_line(s, line) * 2 / n for s in samples] if line < n else [0, 0, 0]
        values = {
            27: abs(x[0] + x[1] + x[2]) / 3,
            28: abs(x[0] + a * x[1] + a * a * x[2]) / 3,
            29: abs(x[0] + a * a * x[1] + a * x[2]) / 3,
        }
        for component, v in values.items():
            print("expect %d %d %r" % (component, j, v / math.sqrt(2)))
    print("end")


def power(name, n, u_parts, i_parts, lines):
    u, i = wave(n, u_parts), wave(n, i_parts)
    print("power %s %d" % (name, n))
    print("u %s" % fmt(u))
    print("i %s" % fmt(i))
    for k in lines:
        s = 2 * dft_line(u, k) * dft_line(i, k).conjugate() / n / n
        if k == 0:
            s /= 2
        print("expect 3 %d %r" % (k, s.real))
        print("expect 4 %d %r" % (k, s.imag))
    print("end")


third = 2 * math.pi / 3
# Fundamental unbalanced in amplitude and angle, a 3rd harmonic in phase on
# all three (zero sequence), a 5th harmonic turning backwards (negative
# sequence) and a DC offset on phase 1.
sequences("unbalanced", 1024, [
    [(325.0, 8, 0.0), (20.0, 24, 0.3), (15.0, 40, 0.0), (5.0, 0, 0.0)],
    [(300.0, 8, -third + 0.1), (20.0, 24, 0.3), (15.0, 40, third)],
    [(340.0, 8, third - 0.05), (20.0, 24, 0.3), (15.0, 40, -third)],
])
power("shifted", 1024,
      [(325.0, 8, 0.0), (30.0, 40, 0.5), (2.0, 0, 0.0)],
      [(14.0, 8, -0.6), (3.0, 40, 1.2), (0.5, 0, 0.0)],
      [0, 1, 8, 40, 100])
