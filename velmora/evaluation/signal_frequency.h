// The frequency of a ripple-control signal, written into the header texts
// of the ripple-control entries.
#pragma once

#include "info_buffer.h"

// From the raw samples of "tmp_xtheader" (4096 16-bit values) at the rate
// 1 / "tmp_sampletime", searched within "tmp_RuBandBreite" around
// "tmp_RuMittfreq"; the centre frequency when any of the five auxiliary
// entries is missing, 0.0 without it. "%.1f" into text (at least 16
// bytes). 0.
int SignallingVoltageFrequency(const InfoBuffer *buffer, char *text);
