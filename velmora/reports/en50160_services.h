// What the EN 50160 kernels ask of the evaluation file-type panel: the
// evaluation span and its alignment to even two hours. Until that panel
// registers its functions, stand-ins answer: no span (0 to 0) and no
// alignment beyond the Plt averaging option's rule.
#pragma once

struct En50160Services {
  // compare_timepan (buffer, begin out, end out) -> 0, 1 or 2
  int (*compareTimepan)(void *infoBuffer, double *begin, double *end);
  // SetTimeToEvenTwoHours (start in/out, end in/out) -> the Plt averaging option
  int (*setTimeToEvenTwoHours)(double *start, double *end);
};

void EN50160_RegisterServices(const En50160Services &services);
// Back to the stand-ins (tests).
void EN50160_ResetServices(void);

int EN50160_CompareTimepan(void *infoBuffer, double *begin, double *end);
int EN50160_SetTimeToEvenTwoHours(double *start, double *end);
