// Front end of the phasor diagram of one harmonic order of a spectrum entry.
// Arguments and result as the time front ends (graph_prep_series.h).
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"

int gr_prepPhasor(short panel, InfoBuffer *buffer, const uint16_t *selection);
