// The file-exists test and the file-not-found popup.
#include "custom_files.h"

#include <cstdio>
#include <string>

#include "custom_strings.h"
#include "cvi_userint.h"
#include "messages.h"

// Opening the file is the test, so one that exists but cannot be read counts as missing too. The
// empty strings passed on select the popup's default messages.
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

int FehlerMeldung_FileNotFound(const char *path, const char *title, const char *text) {
  std::string shownTitle = title && *title ? title : LRST(2.021);
  std::string shownText = text && *text ? text : LRST(2.022);
  ReplaceAllText(&shownText, "#pfadname#", path ? path : "");
  // Runs before the plain semicolon, or the blank would start the new line.
  ReplaceAllText(&shownText, "; ", "\n");
  ReplaceAllText(&shownText, ";", "\n");
  MessagePopup(shownTitle.c_str(), shownText.c_str());
  RemovePopup(1);
  return 0;
}
