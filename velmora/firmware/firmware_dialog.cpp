/*
 * Loads the installation popup and writes its coloured log into a list box. InstallDialog_Open
 * returns an InstallLog with the panel handle and tab position; text then reaches the list through
 * line(), which appends, or replaceLast(), which overwrites the newest entry. InstallDialog_Finish
 * takes the same object at the end and makes the close button usable.
 */
#include "firmware_dialog.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cvi_userint.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/custom_textbox.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

const char kInstallPanelFile[] = "vlmins.uir";
const char kLogBlack[] = "\033fg000000";
const char kLogRed[] = "\033fgFF0000";
const char kLogGreen[] = "\033fg00A000";

// Convert_String edits a C buffer in place, so the text is copied into a writable vector with its
// own terminator.
std::string Firmware_Text(float id) {
  std::string text = LRST(id);
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  Convert_String(buffer.data(), 0);
  return buffer.data();
}

void InstallLog::line(const std::string &text) const {
  InsertLineInListBoxAndMakeItVisible(panel, kInstallLog, -1, text.c_str(), 0.0);
}

void InstallLog::replaceLast(const std::string &text) const {
  int count = 0;
  GetNumListItems(panel, kInstallLog, &count);
  // Indices start at 0: with 5 lines the newest is 4. An empty list gives -1, the position line()
  // uses to append.
  InsertLineInListBoxAndMakeItVisible(panel, kInstallLog, count > 0 ? count - 1 : -1, text.c_str(), 1.0);
}

void InstallLog::message(const char *colour, float id) const { coloured(colour, LRST(id)); }

static std::string path_line(float label, int tab, const std::string &path) {
  char escape[32];
  // A tab of 77 gives ESC "p77l". Source and target lines share this position, so their paths line
  // up.
  std::snprintf(escape, sizeof escape, "\033p%dl", tab);
  return std::string(LRST(label)) + escape + " " + path;
}

void InstallLog::sourcePath(const std::string &path) const { line(path_line(48.015f, tab, path)); }
void InstallLog::targetPath(const std::string &path) const { line(path_line(48.016f, tab, path)); }

void InstallLog::failureText(const std::string &detail) const {
  line(std::string(kLogRed) + LRST(48.031f) + " - " + detail);
}
void InstallLog::failure(float detail) const { failureText(LRST(detail)); }
void InstallLog::success() const { line(std::string(kLogGreen) + LRST(48.032f) + "  "); }
void InstallLog::clear() const { ClearListCtrl(panel, kInstallLog); }

InstallLog InstallDialog_Open(void) {
  InstallLog log;
  log.panel = LoadPopupPanelAndCenterItToMainPanel(kInstallPanelFile, kInstallPanel, g_MainPanelHandle, 1);
  // After a failed load the negative handle is returned and tab stays 0; InstallDialog_Finish
  // tests for it.
  if (log.panel < 0) return log;
  SetCtrlAttribute(log.panel, kInstallLog, ATTR_TEXT_BGCOLOR, VAL_WHITE);
  std::string source = LRST(48.015f);
  int sourceWidth = TextWidth(log.panel, kInstallLog, source.c_str());
  int targetWidth = TextWidth(log.panel, kInstallLog, LRST(48.016f));
  // The wider label decides: widths 60 and 72 give 77.
  log.tab = std::max(sourceWidth, targetWidth) + 5;
  SetCtrlAttribute(log.panel, kInstallClose, ATTR_DIMMED, 1);
  SetCtrlAttribute(log.panel, kInstallClose, ATTR_LABEL_TEXT, LRST(48.035f));
  // Null means a click closes the popup; choose_package sets a non-null value while it waits for a
  // selection.
  SetCtrlAttribute(log.panel, kInstallClose, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
  SetPanelAttribute(log.panel, ATTR_TITLE, LRST(48.010f));
  SetCtrlAttribute(log.panel, kInstallLog, ATTR_LABEL_TEXT, LRST(48.013f));
  ClearListCtrl(log.panel, kInstallPackages);
  SetCtrlAttribute(log.panel, kInstallPackages, ATTR_VISIBLE, 0);
  InstallPopup(log.panel);
  return log;
}

void InstallDialog_Finish(const InstallLog &log) {
  SetWaitCursor(0);
  if (log.panel < 0) return;
  SetPanelAttribute(log.panel, ATTR_CLOSE_CTRL, kInstallClose);
  SetCtrlAttribute(log.panel, kInstallClose, ATTR_DIMMED, 0);
}
