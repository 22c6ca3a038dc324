// The derived half of the feeder preparation: apparent power, power factor,
// cos phi and energies per phase, the three-phase totals of every feeder and
// the eight zero-filled "Line" entries the feeder sums fill. Every source an
// entry reads is tested; an entry with a missing source keeps no buffer.
#pragma once

#include "m4_build.h"

void m4_derive(M4Build *b);

// Power factor |p| / s, signed by q under formula option 0 (q = 0 counts as
// positive); 0 when s is 0 or less.
float m4_lambda(float p, float q, float s, int formula);
// cos of atan(q / |p|), shifted by pi for q < 0; 0 when p is 0.
float m4_cosphi(float p, float q);
