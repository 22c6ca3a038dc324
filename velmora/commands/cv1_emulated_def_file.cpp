// The local stand-ins of the recorder's definition files.
#include <cstdio>
#include <string>

#include "cv1_active_measurement.h"

int cv1_open_emulated_def_file(FILE **file, const char *mode) {
  if (!file || !mode) return 0;
  *file = std::fopen(ActiveDefName.emulatedFile, mode);
  // When the file does not open but a measurement is known, its settings are fetched and the open
  // is tried once more.
  if (!*file && ActiveDefName.known && cv1_get_measurement_file()) *file = std::fopen(ActiveDefName.emulatedFile, mode);
  return *file ? 1 : 0;
}

int cv1_close_emulated_def_file(FILE **file) {
  if (!file || !*file) return 0;
  std::fclose(*file);
  *file = nullptr;
  // The result is that of remove, so 0 means deleted; 0 also comes back when no file was open.
  return std::remove(ActiveDefName.emulatedFile);
}

int cv1_open_ndf_file(const char *path, FILE **file, const char *mode) {
  if (!path || !file || !mode) return 0;
  std::string name = path;
  // The search covers the whole path, so "a.ndf.bak" gets no suffix.
  if (name.find(".ndf") == std::string::npos) name += ".ndf";
  *file = std::fopen(name.c_str(), mode);
  return *file ? 1 : 0;
}

void cv1_close_ndf_file(FILE **file) {
  if (!file) return;
  if (*file) std::fclose(*file);
  *file = nullptr;
}
