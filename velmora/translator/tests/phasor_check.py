#!/usr/bin/env python3
"""Checks input matrices against the closed form with complex phasors.

Reads lines "system computed channels hw c0 c1 ..." (the coefficients row by
row) from the file given and feeds each system a balanced 230 V, 50 Hz set
(and balanced currents) wired as that system measures: what each input
carries follows from the system's line-to-line rows. Prints "ok" or the
first mismatch.
"""
import cmath
import math
import sys

U = 230.0
A = cmath.rect(1, -2 * math.pi / 3)  # 120 degrees behind
U1, U2, U3 = U, U * A, U * A * A
V1, V2, V3 = [cmath.rect(U, -math.pi / 6) * A ** k for k in range(3)]  # a second system, shifted
I1, I2, I3 = [cmath.rect(10, -math.pi / 9) * A ** k for k in range(3)]
IN = 0.5

def ll(a, b):
    return a - b

# What the eight inputs carry, and what every logical channel must give.
WIRING = {
    0: ([U1, U2, U3, 0, I1, I2, I3, IN],
        [U1, U2, U3, 0, ll(U1, U2), ll(U2, U3), ll(U3, U1), I1, I2, I3, IN]),
    1: ([U1, U2, U3, 0, V1, V2, V3, 0],
        [U1, U2, U3, 0, ll(U1, U2), ll(U2, U3), ll(U3, U1), V1, V2, V3, 0,
         ll(V1, V2), ll(V2, V3), ll(V3, V1)]),
    2: ([ll(U3, U1), ll(U2, U3), 0, 0, -I1, I2, I3, IN],
        [U1, U2, U3, 0, ll(U1, U2), ll(U2, U3), ll(U3, U1), I1, I2, I3, IN]),
    3: ([ll(U1, U2), ll(U2, U3), ll(U3, U1), 0, ll(V1, V2), ll(V2, V3), ll(V3, V1), 0],
        [U1, U2, U3, 0, ll(U1, U2), ll(U2, U3), ll(U3, U1), V1, V2, V3, 0,
         ll(V1, V2), ll(V2, V3), ll(V3, V1)]),
    4: ([ll(U1, U2), 0, ll(U3, U2), 0, I1, I2, I3, IN],
        [U1, U2, U3, 0, ll(U1, U2), ll(U2, U3), ll(U3, U1), I1, I2, I3, IN]),
}
# The row of the computed third current and the two currents it comes from.
COMPUTED = {0: (9, -I1 - I2), 2: (9, -I1 - I2), 4: (8, -I1 - I3)}
# Inputs a system leaves without coefficient (their signal must not matter).
UNUSED = {2: {2}, 4: {1}}
UNUSED_COMPUTED = {0: {6}, 2: {6}, 4: {5}}

def check(system, computed, channels, hw, coefficients):
    inputs, expected = list(WIRING[system][0]), list(WIRING[system][1])
    unused = set(UNUSED.get(system, set()))
    if computed and system in COMPUTED:
        unused |= UNUSED_COMPUTED[system]
        row, value = COMPUTED[system]
        expected[row] = value
    for i in unused:
        inputs[i] = 1e6  # a signal on an input the matrix must ignore
    if channels != len(expected) or hw != 8:
        return "system %d: %d channels x %d inputs" % (system, channels, hw)
    for r in range(channels):
        got = sum(coefficients[r * hw + c] * inputs[c] for c in range(hw))
        if abs(got - expected[r]) > 1e-12:
            return "system %d computed %d row %d: %r != %r" % (system, computed, r, got, expected[r])
    return None

seen = set()
for line in open(sys.argv[1]):
    parts = line.split()
    system, computed, channels, hw = (int(x) for x in parts[:4])
    coefficients = [float(x) for x in parts[4:]]
    problem = check(system, computed, channels, hw, coefficients)
    if problem:
        print(problem)
        sys.exit(0)
    seen.add((system, computed))
print("ok" if len(seen) == 10 else "missing systems: %r" % sorted(seen))
