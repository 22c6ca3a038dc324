// The names of a measurement's local files: drive, directory and base name
// of any path of the measurement (the base cut at its last "."), then "." and
// the first 3 characters of a file-type tag.
#pragma once

#include <cstddef>

enum { kMeasurementPathSize = 512 };

// "%s%s%s.%s" into out (size bytes); the result is out.
char *MeasurementFileName(const char *path, const char *tag, char *out, std::size_t size);
