#include "file_damage.h"

#include <cstdio>

#include "cvi_model.h"
#include "cvi_userint.h"
#include "shell/messages.h"

void FileDamage_Tell(const char *path, const std::string &what) {
  const std::string text = std::string(path ? path : "") + ": " + what;
  cvi::log_line("%s", text.c_str());
  char title[kMessageResultSize];
  std::snprintf(title, sizeof title, "%s", LRST(21.014f));
  MessagePopup(title, text.c_str());
}
