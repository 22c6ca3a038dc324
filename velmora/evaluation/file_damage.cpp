/*
 * Builds messages about a damaged measurement file, naming it by path or by file-type kind, and
 * sends them to both the log and a popup.
 */
#include "file_damage.h"

#include <cstdio>

#include "cvi_model.h"
#include "cvi_userint.h"
#include "file_type_chooser.h"
#include "measurement_files.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"

void FileDamage_Tell(const char *path, const std::string &what) {
  const std::string text = std::string(path ? path : "") + ": " + what;
  cvi::log_line("%s", text.c_str());
  char title[kMessageResultSize];
  std::snprintf(title, sizeof title, "%s", LRST(21.014f));
  MessagePopup(title, text.c_str());
}

std::string FileDamage_Holds(int size) {
  // Widened before negating, because the smallest int has no positive counterpart.
  if (size < 0) return "is one header value of " + std::to_string(-static_cast<long long>(size)) + " bytes";
  return "holds " + std::to_string(size) + " bytes a record";
}

void FileDamage_TellOfKind(int kind, const std::string &what) {
  char path[kMeasurementPathSize] = "";
  // An unknown kind, or a missing name table, passes an empty type name instead of reading outside
  // the table.
  MeasurementFileName(g_DefFileName, Filetype_name && kind >= 0 && kind < kFileTypeKinds ? Filetype_name[kind] : "",
                      path, sizeof path);
  FileDamage_Tell(path, what);
}
