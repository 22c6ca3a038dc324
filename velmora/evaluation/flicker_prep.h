// The flicker preparation of the TD, TSH and MW file types: Pst, Plt and the
// instantaneous flicker of voltage and current, with Plt computed from the
// Pst values for TSH files by the program's averaging option; and the span
// widened to the two-hour grid that option's mode 2 averages on.
#pragma once

#include <cstdint>

#include "info_buffer.h"

// mode 0 evaluation, 1 names only (no records needed, no Plt computed).
// 0 (also for kinds that hold no flicker), -1 when nothing was prepared.
int flicker_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode);

// With averaging mode 2: the span rounded outwards to whole two-hour
// intervals (at least one), clamped to the evaluation panel's time axis.
// Other modes leave it unchanged.
void SetTimeToEvenTwoHours(double *begin, double *end);

// Plt of voltage and current from their Pst entries (TSH, mode 0 only).
void Flicker_LongTerm(InfoBuffer *buffer, int mode, int averaging, uint32_t interval);
