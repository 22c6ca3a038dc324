// Statistics helpers of the evaluations: range and sum, histograms in n
// classes, exceedance curves in percent (the share of values above each
// class) and the value a given percentage exceeds, read from such a curve.
#pragma once

struct HistogramRange {
  float sum;
  float minimum;
  float maximum;
  float classWidth;
};

// Data-type codes: 0 float, 1 int32, 2 int16; others give -1.
int minimax(const void *data, int count, int dataType, HistogramRange *range);
int dat2histo(const void *data, int count, int dataType, int n, float *classes, HistogramRange *range);
void hist2hf(const float *classes, int n, float *curve);
// Counts are uint32 (code 0) or uint16 (code 1) against a given total.
void hist2hf_norm(const void *counts, int n, float *curve, int total, int widthCode);
float lin_inter(int k, float p, const HistogramRange *range, float yk, float yBefore);
float lin_inter1(int a, int b, float p, const HistogramRange *range, float ya, float yb);
float nicht_lin_inter(int k, float p, const HistogramRange *range, float y0, float y1, float y2);
// Method 1 linear, 2 quadratic; percentages of 100 or more become 99.99999.
int interpol(const float *curve, int points, float *percentages, int count, float *results,
             const HistogramRange *range, int method);
