// Steps and limits of the graph axes' labels: a round label step for a
// range per division, and values rounded to a multiple of a step.
#pragma once

// The step (1, 2 or 5 times a power of ten, at least 10^smallestExponent,
// at most 10^50) for |value|, and the exponent of the power of ten above it.
int round_inc(double value, double *step, int *exponent, int smallestExponent);
// The value rounded to a multiple of the step: up toward +infinity (up 1) or
// down toward -infinity (up 0). A positive exact multiple still moves one
// step up; a negative one keeps its value going up.
double round_to_step(double value, double step, int up);
// round_to_step with mode 0 up, any other mode down (read as 16 bits).
int round_minmax(double value, double step, double *result, int exponent, int mode);
