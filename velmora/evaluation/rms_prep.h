// The preparation of the RMS, power and energy evaluations of the TD, TL,
// TSH and MW file types: the variables of the file type's list, then the
// power totals, apparent power, power factor, cos phi and energies derived
// from them.
#pragma once

#include "info_buffer.h"

// kind: file-type kind (TD 1, TL 2, TSH 3, MW 6; any other frees the
// buffer's data and gives 0). mode 0 evaluation, 1 availability (no records
// needed, no totals), -2 the event link. 0, or -1 when nothing was prepared.
int rms_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode);
