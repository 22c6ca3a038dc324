// The file-type panel's span services as the kernels reach them.
#include "en50160_services.h"

#include <cmath>

#include "vlm695.h"

namespace {

int standinCompareTimepan(void *, double *begin, double *end) {
  if (begin) *begin = 0.0;
  if (end) *end = 0.0;
  return 0;
}

// The rounding of the panel's own function, without the panel's time axis.
int standinSetTimeToEvenTwoHours(double *start, double *end) {
  int option = GetPltAveraging();
  if (option != 2 || !start || !end) return option;
  double s = std::ceil(*start / 7200.0) * 7200.0;
  double e = std::floor(*end / 7200.0) * 7200.0;
  if (s > e) {
    double t = s;
    s = e;
    e = t;
  }
  if (e - s < 7200.0) e = s + 7200.0;
  *start = s;
  *end = e;
  return option;
}

const En50160Services kStandins = {standinCompareTimepan, standinSetTimeToEvenTwoHours};
En50160Services g_services = kStandins;

}  // namespace

void EN50160_RegisterServices(const En50160Services &services) {
  g_services.compareTimepan = services.compareTimepan ? services.compareTimepan : kStandins.compareTimepan;
  g_services.setTimeToEvenTwoHours =
      services.setTimeToEvenTwoHours ? services.setTimeToEvenTwoHours : kStandins.setTimeToEvenTwoHours;
}

void EN50160_ResetServices(void) { g_services = kStandins; }

int EN50160_CompareTimepan(void *infoBuffer, double *begin, double *end) {
  return g_services.compareTimepan(infoBuffer, begin, end);
}

int EN50160_SetTimeToEvenTwoHours(double *start, double *end) { return g_services.setTimeToEvenTwoHours(start, end); }
