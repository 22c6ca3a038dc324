/*
 * Checks a number against an inclusive range and logs the ones that fall outside.
 */
#include "value_range.h"

#include "cvi_model.h"

bool ValueInRange(double value, double lowest, double highest, const char *what) {
  // Both comparisons are false for NaN, so it falls through to the log.
  if (value >= lowest && value <= highest) return true;
  cvi::log_line("%s %g lies outside %g to %g; not shown", what ? what : "value", value, lowest, highest);
  return false;
}
