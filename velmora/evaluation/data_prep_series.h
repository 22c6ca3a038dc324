// Graph data of one entry over its records: the time series and the
// probability (exceedance) curve. The selection holds one entry index.
#pragma once

#include <cstdint>

#include "info_buffer.h"

// Values, times and status words of every slot (at most four). -1 for an
// entry outside the buffer, else 0 (a refused entry leaves no arrays).
int data_prepXT(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record);
// For every slot 101 percentages: element 0 is 100.0, element k the share
// of the slot's values above class k of 100 classes over the range of all
// slots; the class limits into curve 0. -1, every count 0, when no slot
// holds a value or the entry lies outside the buffer.
int data_prepP(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record);
