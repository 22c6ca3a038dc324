// Moves the 10-minute stamps of first-generation recorders (which stamp an
// interval by its start) to the interval's end, as the newer recorders stamp.
#pragma once

#include "en50160_record.h"

// Adds the interval of file-type kind 3 to every "TimeEN" stamp when the
// definition's DeviceType is 1 or 3 (modulo 2^32); returns 0 in every case.
int AdjustTimeStampEN50160(en50160_datastruct *record);
