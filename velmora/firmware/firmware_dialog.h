// The installation dialog (panel 1 of "vlmins.uir") and its coloured log.
#pragma once

#include <string>

extern const char kInstallPanelFile[];
enum {
  kInstallPanel = 1,
  kInstallClose = 2,
  kInstallLog = 3,
  kInstallPackages = 4,
  kVersionPanel = 2,
  kVersionClose = 2,
  kVersionText = 3,
};

extern const char kLogBlack[], kLogRed[], kLogGreen[];

struct InstallLog {
  int panel = -1;
  int tab = 0;  // position of the path lines' tab escape
  void line(const std::string &text) const;
  // Replaces the last line (a growing progress line) and pauses 1 s.
  void replaceLast(const std::string &text) const;
  void coloured(const char *colour, const std::string &text) const { line(colour + text); }
  void message(const char *colour, float id) const;
  void sourcePath(const std::string &path) const;
  void targetPath(const std::string &path) const;
  void failure(float detail) const;
  void failureText(const std::string &detail) const;
  void success() const;
  void clear() const;
};

// Loads and prepares the dialog and installs it as a popup.
InstallLog InstallDialog_Open(void);
// The end of every installation: the close button undimmed as the panel's
// close control; the user closes the dialog.
void InstallDialog_Finish(const InstallLog &log);
// A message text with its "\n" escapes turned into line breaks.
std::string Firmware_Text(float id);
