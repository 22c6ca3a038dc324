// The sampling frequency of an evaluation's waveforms from its "Sampletime"
// entry (the sampling period in the first value of slot 1).
#pragma once

#include "info_buffer.h"

// Samples per second of a recorder without the entry.
constexpr double kDefaultSampleRate = 6400.0;

// 1 / the period, read as a float or (asDouble) as a double; 6400.0 when
// the entry or its value is missing, or the period is not a finite
// positive number.
double sample_rate(const InfoBuffer *buffer, bool asDouble);
