// The preparation of a trigger record (file-type kind 7, the recorded
// record read through "VarList_TRG.csv"; kind 12, the online capture read
// from the recorder's online file): time axis, sample interval,
// channels, line-to-line voltages, digital inputs reduced to their change
// rows, the per-phase tables and the power spectra offered.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"

enum { kTrgRecordedKind = 7, kTrgOnlineKind = 12 };

// file_kind 7 or 12; descriptions_only 1 builds the entries without samples;
// settings_panel and digital_config belong to the online capture.
// 0 when a record was obtained, -1 when the list is missing, nothing was
// loaded, or the record lacks what its channels need (entry count 0), -5
// when an online capture could not be read.
int trigger_prep(InfoBuffer *info, int file_kind, double span_begin, double span_end, int descriptions_only,
                 int settings_panel, const uint32_t *digital_config);

// The recorded record's channel toggles on the trigger-record panel get the
// labels of the definition's sensor types, as the preparation gives them
// before it reads the record (absent channels an empty text).
void TriggerPrep_CaptionToggles(int panel);

// Called after each wait between online attempts with the seconds since
// the first one (tests write the file or cancel from it); null for none.
typedef void (*OnlineWaitHook)(double elapsed);
void TriggerPrep_SetOnlineWaitHook(OnlineWaitHook hook);

// The mean GPS sample interval of the last full preparation (0 before one).
double TriggerPrep_MeanGpsInterval(void);
void TriggerPrep_ResetForTests(void);
