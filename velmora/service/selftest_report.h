// The recorder's self-test as a readable report: each line of the self-test
// starts with a one-letter tag that says what the rest holds (clock, disk,
// boards, offsets, sensors, supply, inputs and outputs ...).
#pragma once

#include <string>

// Converts the self-test text between begin and end (end exclusive) and
// appends the report to out. Lines are read as at most 255 characters and
// their line feed; unknown tags are skipped, a line that does not scan keeps
// the values of earlier lines, and an "E" line appends everything after it
// unchanged. The report grows as needed (a tag may expand into several
// texts). Returns 0.
int convert_selftest(const char *begin, const char *end, std::string *out);
