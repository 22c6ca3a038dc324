// The frequency preparation: minimum, maximum and mean frequency ("minf",
// "maxf", "fmean") of a file type as stored, through the harmonics loader.
#pragma once

#include "info_buffer.h"

// 0, or -1 when nothing was prepared.
int frequenz_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode);
