// The file-type panel's span services as the kernels reach them.
#include "en50160_services.h"

#include <cmath>

#include "en50160_frequency_stamps.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/var_reader.h"
#include "shell/vlm695.h"

namespace {

// Routes the kernels' span and loader requests through g_services, a table of function pointers
// that starts as a copy of kStandins. EN50160_RegisterServices replaces entries,
// EN50160_ResetServices restores them all, and the EN50160_ functions at the end only forward to
// the current entry. The change applies to the whole program, so register before a kernel runs.
int standinCompareTimepan(void *, double *begin, double *end) {
  if (begin) *begin = 0.0;
  if (end) *end = 0.0;
  return 0;
}

// The rounding of the panel's own function, without the panel's time axis.
int standinSetTimeToEvenTwoHours(double *start, double *end) {
  int option = GetPltAveraging();
  // Only option 2 aligns the span; otherwise both times stay unchanged.
  if (option != 2 || !start || !end) return option;
  double s = std::ceil(*start / 7200.0) * 7200.0;
  double e = std::floor(*end / 7200.0) * 7200.0;
  // A span without an even boundary inside crosses over: 1000 to 5000 gives 7200 and 0, and the
  // swap makes it 0 to 7200.
  if (s > e) {
    double t = s;
    s = e;
    e = t;
  }
  // If both ends meet on one boundary, as 7000 to 7300 does at 7200, the span is widened to 7200
  // to 14400.
  if (e - s < 7200.0) e = s + 7200.0;
  *start = s;
  *end = e;
  return option;
}

// The order must match the members of En50160Services.
const En50160Services kStandins = {standinCompareTimepan, standinSetTimeToEvenTwoHours, get_src_index_struct,
                                   EN50160_LoadWithFrequencyStamps, fcheckvarname};
En50160Services g_services = kStandins;

}  // namespace

void EN50160_RegisterServices(const En50160Services &services) {
  g_services.compareTimepan = services.compareTimepan ? services.compareTimepan : kStandins.compareTimepan;
  g_services.setTimeToEvenTwoHours =
      services.setTimeToEvenTwoHours ? services.setTimeToEvenTwoHours : kStandins.setTimeToEvenTwoHours;
  g_services.sourceIndex = services.sourceIndex ? services.sourceIndex : kStandins.sourceIndex;
  g_services.getVariables = services.getVariables ? services.getVariables : kStandins.getVariables;
  g_services.checkVariables = services.checkVariables ? services.checkVariables : kStandins.checkVariables;
}

void EN50160_ResetServices(void) { g_services = kStandins; }

int EN50160_CompareTimepan(void *infoBuffer, double *begin, double *end) {
  return g_services.compareTimepan(infoBuffer, begin, end);
}

int EN50160_SetTimeToEvenTwoHours(double *start, double *end) { return g_services.setTimeToEvenTwoHours(start, end); }

IndexDat *EN50160_SourceIndex(void) { return g_services.sourceIndex(); }

int EN50160_GetVariables(IndexDat *index, const char *names, const unsigned short *channels, void **results,
                         double from, double to, int kind, int *recordCount, int mode, char *identifier, int *sizes) {
  return g_services.getVariables(index, names, channels, results, from, to, kind, recordCount, mode, identifier,
                                 sizes);
}

int EN50160_CheckVariables(int count, const char *names, double from, double to, int kind) {
  return g_services.checkVariables(count, names, from, to, kind);
}
