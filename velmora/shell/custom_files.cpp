// The file-exists test and the file-not-found popup.
#include "custom_files.h"

#include <cstdio>
#include <string>

#include "cvi_userint.h"
#include "messages.h"

int IstFileVorhanden(const char *path, int quiet) {
  if (std::FILE *f = std::fopen(path, "rb")) {
    std::fclose(f);
    return 0;
  }
  if (!quiet) {
    Beep();
    FehlerMeldung_FileNotFound(path, "", "");
  }
  return -1;
}

static void replace_all(std::string *text, const std::string &search, const std::string &replacement) {
  for (size_t at = text->find(search); at != std::string::npos; at = text->find(search, at + replacement.size()))
    text->replace(at, search.size(), replacement);
}

int FehlerMeldung_FileNotFound(const char *path, const char *title, const char *text) {
  std::string shownTitle = title && *title ? title : LRST(2.021);
  std::string shownText = text && *text ? text : LRST(2.022);
  replace_all(&shownText, "#pfadname#", path ? path : "");
  replace_all(&shownText, "; ", "\n");
  replace_all(&shownText, ";", "\n");
  MessagePopup(shownTitle.c_str(), shownText.c_str());
  RemovePopup(1);
  return 0;
}
