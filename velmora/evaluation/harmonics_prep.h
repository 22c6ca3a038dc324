// The harmonics preparation: harmonic blocks (51 values per record: DC,
// fundamental, orders 2 to 50) or interharmonic blocks wired into the
// entries of the info buffer, and the dependent entries (relative values,
// distortion totals, power factors) kept on offer only where their inputs
// exist. The frequency preparation uses the same loader with its own list.
#pragma once

#include "info_buffer.h"
#include "prep_frame.h"

// listFile: the variable list; lineToLine: the second drop-fourth flag;
// mode 0 evaluation, 1 names only (no records needed), -2 the event link.
// 0, or -1 (entry count 0 when no record lay in the span).
int HarmonicsDataPreparation(const char *listFile, InfoBuffer *buffer, int lineToLine, int kind, double begin,
                             double end, int mode, int interharmonics);

// The preparation of one file type (TD 1, TL 2, TSH 3, TVS 5; CUT and
// others are not prepared) and the panel adapted to what it holds. 0, or
// -1 when the preparation failed (the panel untouched).
int ob_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode, int interharmonics);

// The drop-fourth flag the last harmonics preparation used (tests).
int HarmonicsPrep_LastDropFourth(void);

// What the preparation adds to the entries the common step built: the
// blocks of the frame's loaded variables wired into them, dependents
// without inputs hidden.
void Harmonics_Wire(InfoBuffer *buffer, const PrepFrame *frame, int interharmonics);
