// The preparation of a transient record (file-type kind 8, the stored
// record read through "VarList_TN.csv"; kind 13, the capture a connected
// recorder has just made, read from its online file): time axis, sample
// interval, the samples of every present channel split out of the raw
// block, their headers and gains, and with all four channels present the
// three scaled difference channels.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"
#include "trigger_prep.h"

enum { kTnRecordedKind = 8, kTnOnlineKind = 13, kTnChannels = 4, kTnGpsMode = 3 };

// Channel switches of channels 1 .. 4 on the transient evaluation panel.
const int kTnSwitch[kTnChannels] = {10, 9, 8, 7};

// file_kind 8 or 13; header_only 1 builds the entries without samples;
// settings_panel (the online transient settings) names the online keys.
// 0 when a record was obtained; -1 when the list is missing, nothing was
// loaded, the raw block is shorter than its rows (entry count 0), or a
// header-only preparation found no record or read no file; -5 when the
// online file could not be read (released mark set, switches dimmed).
int transient_prep(InfoBuffer *info, int file_kind, double span_begin, double span_end, int header_only,
                   int settings_panel);
int TransientPrep_TN(InfoBuffer *info, int file_kind, double span_begin, double span_end, int header_only,
                     int settings_panel);
int TransientPrep_RT_TN(InfoBuffer *info, int file_kind, double span_begin, double span_end, int header_only,
                        int settings_panel);

// The stored record's channel switches on the transient panel get the
// labels of the definition's sensor types, as the preparation gives them
// (absent channels an empty text).
void TransientPrep_CaptionSwitches(int panel);

// Bytes of one row of the raw block: time-stamped rows (flag 3) carry two
// 32-bit time words before the samples; samples are floats or 16-bit.
long Transient_RowBytes(int gps_flag, int float_samples, int channels);

// Fills the `Time` entry (one value per row already allocated) from a block
// of `rows` rows. Time-stamped rows step by seconds + fraction/4294967295
// of both rows and replace *interval by the mean step (kept when fewer than
// two rows); otherwise i * interval from 0 (a version text) or from the
// base time and fraction (no version text). 0.
int Transient_TimeCalculation(InfoBuffer *info, int time_entry, const void *block, int gps_flag, int rows,
                              double *interval, int32_t base_time, uint32_t base_fraction, const char *version,
                              int channels);
// Channel slot 0 .. 3 (column = its order number) into the entry's buffer
// of `rows` floats. The block holds `rows` rows (the caller checked). 0.
int Transient_Data(InfoBuffer *info, int entry, int gps_flag, int slot, int float_samples, int rows,
                   const void *block, int channels, const int16_t order[kTnChannels]);
// Difference channel `slot` (0 .. 2): channel slot scaled by its header
// factor minus channel (slot + 1) % 3 scaled by its own. 0.
int Transient_UppCalculation(InfoBuffer *info, int entry, int gps_flag, int slot, int float_samples, int rows,
                             const void *block, int channels, const int16_t order[kTnChannels]);

// Called after each wait between online attempts with the seconds since the
// first one (tests write the file or cancel from it); null for none.
void TransientPrep_SetOnlineWaitHook(OnlineWaitHook hook);
