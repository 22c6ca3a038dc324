// Rows of an event table from one event entry of an evaluation's info
// buffer: kind text, phase or input label with the direction of the limit
// violation, begin, duration, extreme value with unit, flags, channel and
// kind identifier.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"
#include "table_records.h"

// Appends the entry's events as rows count .. count + n - 1, growing the
// record when it is short of room. 0; -1 when the entry index lies outside
// the buffer or the record cannot grow (nothing appended then).
int table_prep_ereign(table_datastruct *td, int unused, InfoBuffer *buffer, const int16_t *entryIndex);
// 0, 1 or 2: the phase of the three phase-voltage kinds, else 0.
int find_phase(int kind);
// "1-1" .. "3-12": inputs counted in groups of twelve. 0.
int find_digital_label(int kind, char *text);
