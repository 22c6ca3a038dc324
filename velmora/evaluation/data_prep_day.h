// Records folded onto the day and the week: the time-of-day profile (each
// bin's maximum, minimum or mean over the chosen weekdays) and the weekday
// bars (maximum, mean and minimum of every weekday and phase). Both follow
// the power-factor scaling option (power_factor_compare.h).
#pragma once

#include <cstdint>

#include "info_buffer.h"

enum { kDayMaximum = 0, kDayMinimum = 1 };  // any other mode: the mean
enum { kWeekdays = 7 };

// weekdays: seven flags, Sunday first; a weekday takes part when its flag
// is 1. Each slot's values (at most as many as there are record times) go
// into the bin of their interval's start. The number of bins per day, or -1
// for a kind without bins (TL, TSH and M4 have them), too many M4 bins
// (with its message box) or an entry the loader refuses.
int data_prep_day(InfoBuffer *buffer, const uint16_t *selection, const int16_t *weekdays, gr_prep_data *record,
                  int mode);

// Series 1 maxima, 2 means, 3 minima of up to three phases: weekday d and
// phase g at bar 3d + g + A - 1 (A = 1 for three phases, else 2), the empty
// value at bar 0 and 2A + 20. 0, or -1 as data_prep_day refuses.
int data_prepDAYBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record);
