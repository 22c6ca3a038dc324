// What the EN 50160 kernels ask of the evaluation file-type panel: the
// evaluation span and its alignment to even two hours. Until that panel
// registers its functions, stand-ins answer: no span (0 to 0) and no
// alignment beyond the Plt averaging option's rule. The weekly preparation
// loads its variables through the same table, so that it can be run over
// arrays that no measurement file holds; by default the data loader answers.
#pragma once

struct IndexDat;

struct En50160Services {
  // compare_timepan (buffer, begin out, end out) -> 0, 1 or 2
  int (*compareTimepan)(void *infoBuffer, double *begin, double *end);
  // SetTimeToEvenTwoHours (start in/out, end in/out) -> the Plt averaging option
  int (*setTimeToEvenTwoHours)(double *start, double *end);
  // The data loader: get_src_index_struct, fgetvarname, fcheckvarname.
  // sizes: the bytes each array holds per record (fgetvarname's).
  IndexDat *(*sourceIndex)(void);
  int (*getVariables)(IndexDat *index, const char *names, const unsigned short *channels, void **results,
                      double from, double to, int kind, int *recordCount, int mode, char *identifier, int *sizes);
  int (*checkVariables)(int count, const char *names, double from, double to, int kind);
};

void EN50160_RegisterServices(const En50160Services &services);
// Back to the stand-ins (tests).
void EN50160_ResetServices(void);

int EN50160_CompareTimepan(void *infoBuffer, double *begin, double *end);
int EN50160_SetTimeToEvenTwoHours(double *start, double *end);
IndexDat *EN50160_SourceIndex(void);
int EN50160_GetVariables(IndexDat *index, const char *names, const unsigned short *channels, void **results,
                         double from, double to, int kind, int *recordCount, int mode, char *identifier, int *sizes);
int EN50160_CheckVariables(int count, const char *names, double from, double to, int kind);
