// Symmetrical components of three phase waveforms per harmonic order: the
// zero, positive or negative sequence of orders 0 to 39 as bars.
#pragma once

#include <cstdint>

#include "info_buffer.h"

enum { kZeroSequence = 27, kPositiveSequence = 28, kNegativeSequence = 29 };

// selection: the entries of phases 1, 2 and 3. Transforms their slot 1 over
// the largest power of two of their common sample count and reads line
// j * M of order j (M lines per order from the nominal frequency, else the
// count / 128). 0; -1 for another component, counts that differ or are
// below 2, or M below 1.
int data_prepSymetrBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record, int component);
