// Analysis functions of the run-time. Angles are radians.
#pragma once

int ToPolar(double x, double y, double *magnitude, double *phase);
int ToRect(double magnitude, double phase, double *x, double *y);
int ToPolar1D(const double *x, const double *y, int n, double *magnitudes, double *phases);
// The first of equal extremes gives its index.
int MaxMin1D(const double *array, int n, double *max, int *maxIndex, double *min, int *minIndex);
enum { ANALYSIS_SORT_ASCENDING = 0, ANALYSIS_SORT_DESCENDING = 1 };
int Sort(const double *array, int n, int direction, double *sorted);  // sorted may be array
// Halves round away from zero: 2.5 -> 3, -2.5 -> -3.
long RoundRealToNearestInteger(double value);
double RadToDeg(double radians);
double DegToRad(double degrees);

enum { AnalysisNoErr = 0, AnalysisSamplesErr = -20001, AnalysisNullPointerErr = -20002 };
