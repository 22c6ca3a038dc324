// The feeder sums: the per-phase values of the selected feeders added into
// the eight "Line" entries of a prepared feeder buffer, with the power
// factor and cos phi of the summed powers.
#pragma once

#include "info_buffer.h"

enum { kM4SumFeeders = 12 };  // 0 the transformer feed, k outgoing feeder k

// The feeders that form the "Line" sums (kept across buffers).
extern int m4_sum_selection[kM4SumFeeders];

// Copies the flags into m4_sum_selection and forms every sum. 0.
int Summe_actual(InfoBuffer *buffer, const int *flags);
// *index becomes the first entry from 1 up whose name begins with
// "<prefix><name> <feeder>"; untouched when none does. 0.
int find_infobuf(const InfoBuffer *buffer, const char *name, const char *prefix, const char *feeder,
                 unsigned short *index);
// The target's sub-values as the sum over the members (nonzero indexes):
// plain for evaluation types 10 and 16, roots for type 1. Only as many
// sub-values as the target has, so the transformer's fourth current input
// never counts. 0.
int add_buf(InfoBuffer *buffer, const unsigned short *members, int target);
// mode 0 power factor, 1 cos phi, of the line P, Q and S entries (0: the
// target stays 0.0). 0.
int add_buf_cosphi(InfoBuffer *buffer, int mode, int p, int q, int s, int target);
