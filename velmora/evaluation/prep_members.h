// Small steps that the spectrum, sequence, phasor, day and feeder
// preparations share beyond the family's common steps (data_prep_common).
#pragma once

#include <cstdint>

#include "info_buffer.h"
#include "shell/custom_dsp.h"

// The record frees only the curves below its curve_count: a preparation
// whose result is curve 1 keeps the count at 2 or more, so an entry without
// slots still hands over what it was given.
void prep_keep_first_series(gr_prep_data *record);

// Message box titled by message `title` with the text of message `text`.
void prep_message(float title, float text);

// Slot `slot` (1 to 4) of the entry loaded as floats (keep-squares as
// given, the harmonic of the list box) into a new array the caller frees;
// *count gets its value count. The record's curve counts and sizes stay as
// they were. Null (count 0) when the loader refuses the entry.
float *prep_load_slot(InfoBuffer *buffer, gr_prep_data *record, int entry, int slot, int keepSquares,
                      int32_t *count);

// Slot 1 of the entry loaded and transformed over 2^exponent points: its
// first `take` samples (never more than the slot holds), zeros after them.
// A new array the caller frees; null when the loader refuses the entry or
// memory runs out.
ComplexValue *prep_transform_slot(InfoBuffer *buffer, gr_prep_data *record, int entry, long take, int exponent);
