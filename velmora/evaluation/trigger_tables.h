// The per-phase tables of a trigger record: "tabelle" (RMS of voltage and
// current, P, Q and power factor per row), "tabelle_gesamt" (sums of P and
// Q over rows 0 .. 2), "verkettet" and, for two voltage systems,
// "verkettet2" (line-to-line RMS). Lines are 260-byte texts.
#pragma once

#include "info_buffer.h"

enum { kTrgChannelTable = 15, kTrgTableRows = 4, kTrgLineRows = 3 };

// Index tables by channel number 1 .. 14 (place 0 unused); an index below
// 1 means the entry is missing.
struct TriggerChannelEntries {
  int kanal[kTrgChannelTable];
  int header[kTrgChannelTable];
  int gain[kTrgChannelTable];
};

// The factor of a channel's header text and gain (fourth field of the text
// times the hardware ratio of the channel number stored after the text
// times the gain); 1.0 without them. Reads only within the entries' slots.
float TriggerHeader_Factor(const InfoBuffer *info, int header, int gain);

// Appends row r's five columns (systems 0, 2, 4) to line r of the table
// entry; P and Q of rows 0 .. 2 are added to the sums; line_values[r]
// becomes the RMS of Kanal<r+9> (-1 none). 0.
int Par_pro_Phase(InfoBuffer *info, int table, int row, double *sum_p, double *sum_q, float *line_values,
                  int voltage, int current, const int *kanal, const int *header, const int *gain);
// Row r's two voltage columns (systems 1 and 3) and both systems'
// line-to-line values. 0.
int Par_pro_Phase_2_messyst(InfoBuffer *info, int table, int row, float *line_values, float *line_values_2,
                            int first, int second, const int *kanal, const int *header, const int *gain);

// Appends the four table entries from index `next` on (only those that fit
// the buffer); rows are computed only when loading. Returns the index
// after the last entry made.
int TriggerTables_Build(InfoBuffer *info, int next, int measuring_system, int loading,
                        const TriggerChannelEntries &entries);
