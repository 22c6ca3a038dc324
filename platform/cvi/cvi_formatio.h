// Formatted output of the run-time: Fmt(target, "%s<" items, values...).
// Items: "%f" (double), "%d"/"%i" (int), "%s" (text), each optionally with
// modifiers in brackets: pN digits after the point, e or eN scientific with
// an N-digit exponent, wN right-aligned in N columns, x hexadecimal (ints).
// Other characters are copied. Returns the number of items formatted or a
// negative code for a format it does not understand.
#pragma once

int Fmt(char *target, const char *format, ...);
