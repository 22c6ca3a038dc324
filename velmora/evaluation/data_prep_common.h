// What every graph data preparation does around its own work: the buffer's
// file-type kind, the derived variable computed before it is read, the info
// text's fields (label number, signal frequency, unit, membership), the wait
// cursor and the curve count; and the few helpers the preparations share
// (the checked entry, the panel's switches, temporary curves).
#pragma once

#include <cstdint>

#include "info_buffer.h"

// The info text of the entry after the name, split into its fields. The
// unit and membership point into `copy` (null when the text has none).
struct PrepInfoText {
  char copy[66];
  char *unit;
  char *membership;
};

// Which numbers the first field of the info text gives: "%d %f" for most
// preparations, "%d" alone for the sampled-waveform ones.
enum PrepTextFields { kPrepIdAndFrequency = 0, kPrepIdOnly = 1 };

// The record's five curves: curve 0 is the x axis, so an entry is prepared
// with at most four slots.
enum { kPrepMaxSlots = kPrepCurves - 1 };

// The entry's index when it lies in the buffer (below entry_count), else -1.
int DataPrep_Entry(const InfoBuffer *buffer, int entry);

// Common step 1: the buffer's file-type kind into the record.
void DataPrep_FileTypeKind(const InfoBuffer *buffer, gr_prep_data *record);
// Common step 2: a derived variable gets its data before it is read (the
// result of the computation is not needed: an entry without data loads as
// empty).
void DataPrep_Derive(InfoBuffer *buffer, int entry);
// Common step 3: the 65 characters after the 25-character name split at "#";
// the first field read into text_id (and frequency) where it matches.
void DataPrep_InfoText(const InfoBuffer *buffer, int entry, gr_prep_data *record, PrepInfoText *text,
                       PrepTextFields fields = kPrepIdAndFrequency);
// Common step 5: curve_count = slot_count + 1, at most kPrepCurves.
void DataPrep_CurveCount(const InfoBuffer *buffer, int entry, gr_prep_data *record);

// Steps 1 to 5 in order (the wait cursor shown as step 4). -1, nothing done,
// when the entry lies outside the buffer or an argument is null; else 0.
int DataPrep_Begin(InfoBuffer *buffer, int entry, gr_prep_data *record, PrepInfoText *text,
                   PrepTextFields fields = kPrepIdAndFrequency);
// Steps 7 and 8: unit and (when present) membership into the record, the
// wait cursor removed. Returns 0.
int DataPrep_Finish(gr_prep_data *record, const PrepInfoText *text);
// Ends a preparation that failed after Begin: the wait cursor removed, no
// texts copied. Returns -1.
int DataPrep_Fail(gr_prep_data *record);

// An integer control of the buffer's evaluation panel (0 without a panel or
// when the control cannot be read).
int DataPrep_PanelValue(const InfoBuffer *buffer, int control);

// Replaces curve s's value array (the old one, owned by the record, freed).
void DataPrep_SetCurve(gr_prep_data *record, int s, void *values, int count, int elementSize);

// Curves loaded into arrays of the preparation itself (index = slot).
struct PrepTempCurves {
  float *y[kPrepCurves];
};
void DataPrep_FreeTemp(PrepTempCurves *curves);

// The float at byte `offset` of the slot's data when all four of its bytes
// lie below `bytes` (the caller's bound of the data); false otherwise.
bool DataPrep_SlotFloat(const InfoBufferSlot &slot, long long offset, long long bytes, float *value);

// The square root of a mean square, keeping the sign of a negative one.
float DataPrep_Root(double meanSquare);
