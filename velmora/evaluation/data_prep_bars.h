// Harmonic bar graphs of one entry: per harmonic order and slot the RMS
// (mean) or the maximum over all records. The selection holds one entry
// index; the bar positions go into curve 0, the orders 2 to 50, or 0 to 50
// when the evaluation panel's interharmonic switch is on.
#pragma once

#include <cstdint>

#include "info_buffer.h"

// Slots 1 to 3 at most. Square types (1 to 5) give the root of the mean,
// the others the mean. -1 for an entry outside the buffer or one the loader
// refuses (no bar arrays then), else 0.
int data_prepRmsBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record);
// Up to four slots. The largest value, its root for square types.
int data_prepMaxBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record);
