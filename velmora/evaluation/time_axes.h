// Time ranges and time x axes of prepared graphs, from the time entries of
// the evaluation's info buffer ("Time ", "timelo ", "basetime ", the first
// entry in the old data-file format). The builders write into the record's
// curve 0 (doubles, count[0] of them) or the caller's array; they allocate
// nothing, read no time past its slot's count and write nothing past the
// destination's length.
#pragma once

#include <cstdint>

#include "info_buffer.h"

// Start and end of the loaded data in the graph's time base. Nothing is
// written without a time record. 0.
int zeit_ini(const InfoBuffer *buffer, double *start, double *end);

// Current format when the buffer's file_version is set, else the old one. 0.
int xaxistime(gr_prep_data *record, const InfoBuffer *buffer, int kind, uint16_t evalType, uint16_t valuesPerRecord);
// Seconds relative to the active reference time (set to the data's first
// time when none is set). With a null output the record's curve 0 of
// count[0] values, else `count` values of output. 0.
int X_AxisTime(gr_prep_data *record, const InfoBuffer *buffer, double *output, int count, int kind, uint16_t evalType,
               uint16_t valuesPerRecord);
// Seconds since the first record, old format (only with a "timelo " entry). 0.
int X_AxisTime_OldTimeFormat(gr_prep_data *record, const InfoBuffer *buffer, int kind, uint16_t evalType,
                             uint16_t valuesPerRecord);
// End of each recording interval in seconds after midnight (TL, TSH, M4);
// -1, nothing written, for other kinds or an interval that is not positive
// and at most a day.
int xaxistime_day(gr_prep_data *record, const InfoBuffer *buffer, int kind, uint16_t evalType,
                  uint16_t valuesPerRecord);
// The "DigitalTime" entry's doubles. 0.
int XAxisTimeDigital(gr_prep_data *record, const InfoBuffer *buffer);
