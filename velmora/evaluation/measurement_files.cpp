/*
 * Builds a local file name by cutting the path's extension and appending the tag, so
 * "C:\a.b\run.dat" with "TDX1" gives "C:\a.b\run.TDX"; a dot in a directory name stays.
 */
#include "measurement_files.h"

#include <cstdio>
#include <cstring>
#include <string>

char *MeasurementFileName(const char *path, const char *tag, char *out, std::size_t size) {
  std::string p = path ? path : "";
  std::size_t slash = p.find_last_of("/\\");
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = p.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) p.resize(dot);
  std::snprintf(out, size, "%s.%.3s", p.c_str(), tag ? tag : "");
  return out;
}
