// EN 50160 95 % values, extremes and long-term flicker of one report record.
// Stateless; the report record is only read. Units as in the compliance
// kernels: volts, percent, hertz; times are the records' "TimeEN" stamps.
#pragma once

#include <cstdint>

#include "en50160_record.h"
#include "shell/custom_histogram.h"

// The value that `percentile` percent of the set do not exceed (side 0) or
// fall below (side 1); 0.0 for an empty set.
float MessWert95Ermitteln(const float *values, int n, float percentile, int side);
// Upper and lower 95 % values of a quantity split at its nominal value; the
// outputs stay untouched for an empty upper set. Returns 0.0.
float MessWert95PosNegErmitteln(const float *upper, int nu, const float *lower, int nl, float upperLimit,
                                float lowerLimit, float percentile, float *upperValue, float *lowerValue);

int langsame_kernTallybox(en50160_datastruct *record, int counted[3], const float scale[3], float r95[3][3],
                          float r100[3][3], std::uint32_t timeOfMaximum[3], std::uint32_t timeOfMinimum[3]);
int oberharm_kernTallybox(en50160_datastruct *record, int counted[3], float p95[3][25], float maximum[3][25],
                          std::uint32_t timeOfMaximum[3][25]);
int symmetr_kernTallybox(en50160_datastruct *record, int *counted, float *p95, float *maximum,
                         std::uint32_t *timeOfMaximum);
int freq100_kernTallybox(en50160_datastruct *record, int *updates, float r100[2], float *minimum, float r95[2],
                         float *lower95, std::int32_t *timeOfMaximum, std::int32_t *timeOfMinimum);
// 0, or -1 (control 10 of the record's panel dimmed) when no phase has a Plt value.
int flicker_kernTallybox(en50160_datastruct *record, int counted[3], float share[3], float p95[3], float maximum[3],
                         std::uint32_t timeOfMaximum[3], int quiet);

// Plt of separate blocks of 12 Pst values (aligned to even two hours when the
// Plt averaging option is 2). Arrays per phase are allocated here, freed by
// the caller with freeNULL; the Pst arrays are the record's own.
int Flicker_LangZeit_NichtGleitend(const en50160_bufstruct *slots, const char *fileId, int pstGroup, int timeGroup,
                                   int statusGroup, int exclusionOff, float *plt[3], float *pst[3], int *times[3],
                                   int counts[3]);
// Sliding Plt, one per Pst value.
int Flicker_LangZeit_Gleitend(const en50160_bufstruct *slots, int pstGroup, int timeGroup, int statusGroup,
                              int exclusionOff, float *plt[3], float *pst[3], int *times[3], int counts[3]);

// For each of m target levels, the axis position where a falling curve of n
// levels (in percent, point j at class boundary j + 1 of the range) crosses
// it: direction 0 scans from the last point down, 1 from the first point up;
// before the first point the curve stands at 100. Returns 0.
int interpolTallybox(const float *curve, int n, const float *targets, int m, float *results,
                     const HistogramRange *range, int direction);

// Plt value shown for a phase without Pst values.
constexpr float kEn50160NoPlt = -999.99f;
