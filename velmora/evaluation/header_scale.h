// Scale factors that the "Header" and "Header_gain" entries of an info
// buffer carry: one per channel, 1.0 meaning unscaled.
#pragma once

#include "info_buffer.h"

enum { kHeaderLineSize = 128 };

// The fourth field of a header line times the channel ratio of the hardware
// panel (channel 1 to 8; -1 none) times the gain; 1.0 for a null pointer.
float getscale(const char *headerLine, const float *gain, int channel);
// One factor per channel of "Header" + suffix, at most `capacity`.
int header_param(const InfoBuffer *buffer, const char *suffix, float *factors, int capacity);
// Power factors (voltage times current side), at most four channels;
// factors holds four places, the fourth always 1.0.
int header_param_leistung(const InfoBuffer *buffer, float *factors);
