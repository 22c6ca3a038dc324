// The long-term flicker severity Plt of one channel from its 10-minute Pst
// values: the cube root of the mean cube over twelve values, in blocks from
// the first value (mode 0), sliding over the last twelve (mode 1) or in
// blocks on the two-hour grid (mode 2). Cubes are taken in double and
// summed in float, the root with the float nearest one third, as the
// recorders compute it, so both show the same figures.
#pragma once

#include <cstdint>

enum { kPltBlock = 12, kPltGrid = 7200, kPstInterval = 600 };

// n values with their stamps (seconds) and status words (status, pltStatus
// may be null) into plt (and pltStatus); interval: the file type's record
// interval in seconds, beyond which a stamp difference counts missing
// records. Modes other than 0, 1, 2 write nothing.
void LongTermFlicker(int mode, const float *pst, const uint32_t *time, const uint32_t *status, int n,
                     uint32_t interval, float *plt, uint32_t *pltStatus);
