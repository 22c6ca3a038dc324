// Feeder bars of a feeder measurement: maximum, mean and minimum of the
// transformer and the eleven feeders per phase.
#pragma once

#include <cstdint>

#include "info_buffer.h"

enum { kFeederEntries = 12, kFeederBarValues = 38 };

// selection: twelve entry indexes, the transformer's first (0: not found).
// Feeder d and phase s stand at 3d + s of series 1 (maxima), 2 (means) and
// 3 (minima), 38 values each with the empty value at 0 and 37; an inactive
// or unfound feeder shows the empty value. For RT4 live values the entries
// of one moment follow each other in twelves, record r of feeder d at entry
// selection[d] + 12 r; only the first moment makes the mean. 0; -1 for a
// missing argument or transformer entry.
int data_prepAbgangBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record);
