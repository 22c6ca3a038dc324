// The text windows' own callbacks: the EN 50160 text view keeps its text box
// and button fitted to the window, closes, and a recorder file's window
// sends its edited text back (or deletes the file) and offers the restart.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_bitmap.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "en50160_report_panel.h"
#include "export_settings.h"
#include "link/remote_files.h"
#include "service/recorder_restart.h"
#include "shell/custom_memory.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "stations/station_list.h"

namespace {

enum { kTextBox = 2, kButton = 3, kGap = 10, kAnswerWrite = 1, kAnswerDelete = 2 };

void restartRecorder() {
  // The restart command goes to the address the link reaches the active
  // station by, not to the station name inside the file's path.
  char address[260] = "";
  get_device(0, nullptr, address, nullptr);
  ask_for_reboot_corvan(address);
}

// Writes the whole text; false when the file could not be opened, written or closed.
bool writeRecorderFile(const char *path, const char *text) {
  char *converted = EN50160_CrLfText(text);
  if (!converted) return false;
  bool ok = false;
  int handle = gfopen(path, "wb");
  if (handle > 0) {
    int length = static_cast<int>(std::strlen(converted));
    ok = length == 0 || gfwrite(converted, 1, length, handle, 0) == length;
    ok = gfclose(handle) == 0 && ok;
  }
  freeNULL(&converted);
  return ok;
}

}  // namespace

char *EN50160_CrLfText(const char *text) {
  // Every character may gain a carriage return: twice the length bounds it.
  size_t n = text ? std::strlen(text) : 0;
  char *out = static_cast<char *>(std::calloc(2 * n + 1, 1));
  if (!out) return nullptr;
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out[w++] = '\r';
    out[w++] = text[i];
  }
  return out;
}

int EN50160_AsciiProtocol(int panel, int event, void *, int, int) {
  if (event != EVENT_PANEL_SIZE) return 0;
  int width = 0, height = 0, menu = 0, buttonWidth = 0, buttonHeight = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel, ATTR_MENU_HEIGHT, &menu);
  GetCtrlAttribute(panel, kButton, ATTR_WIDTH, &buttonWidth);
  GetCtrlAttribute(panel, kButton, ATTR_HEIGHT, &buttonHeight);
  SetCtrlAttribute(panel, kTextBox, ATTR_TOP, menu);
  SetCtrlAttribute(panel, kTextBox, ATTR_LEFT, 0);
  SetCtrlAttribute(panel, kTextBox, ATTR_HEIGHT, height - menu - buttonHeight - 2 * kGap);
  SetCtrlAttribute(panel, kTextBox, ATTR_WIDTH, width);
  int top = 0, boxHeight = 0;
  GetCtrlAttribute(panel, kTextBox, ATTR_TOP, &top);
  GetCtrlAttribute(panel, kTextBox, ATTR_HEIGHT, &boxHeight);
  SetCtrlAttribute(panel, kButton, ATTR_TOP, top + boxHeight + kGap);
  SetCtrlAttribute(panel, kButton, ATTR_LEFT, width - buttonWidth - kGap);
  SetPanelAttribute(panel, ATTR_HEIGHT, top + boxHeight + buttonHeight + 2 * kGap);
  return 0;
}

int fenster_shut(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

int fenster_send(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const char *path = static_cast<const char *>(callbackData);
  const std::string title = LRST(13.143f), write = LRST(13.144f), remove = LRST(13.145f), cancel = LRST(13.146f);
  int answer = GenericMessagePopup(title.c_str(), "", write.c_str(), remove.c_str(), cancel.c_str(), nullptr, 0, 0,
                                   VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN3);
  if (answer != kAnswerWrite && answer != kAnswerDelete) return 0;
  if (!path || !*path) return 0;
  bool done = false;
  if (answer == kAnswerDelete) {
    done = gremove(path) == 0;
  } else {
    int length = 0;
    GetCtrlAttribute(panel, kTextBox, ATTR_STRING_TEXT_LENGTH, &length);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::string buffer(text.size() + 1, '\0');
    GetCtrlVal(panel, kTextBox, &buffer[0]);
    done = writeRecorderFile(path, buffer.c_str());
  }
  if (done) {
    restartRecorder();
  } else {
    // A recorder left with a half-written or undeleted file must not be restarted on it.
    const std::string title = LRST(13.143f), text = LRST(13.154f);
    MessagePopup(title.c_str(), text.c_str());
  }
  MyDiscardPanel(panel);
  return 0;
}

void EN50160_TextViewMenu(int, int item, void *, int panel) {
  enum { kPrint = 3, kSave = 4, kExportSettings = 5, kCopy = 11, kClose = 12 };
  if (item == kExportSettings) {
    // Export > Settings: where the Word and Excel exports beside it take
    // their macro, template and archive folder from.
    Start_ExportConfig();
    return;
  }
  int length = 0;
  GetCtrlAttribute(panel, kTextBox, ATTR_STRING_TEXT_LENGTH, &length);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetCtrlVal(panel, kTextBox, &text[0]);
  text.resize(std::strlen(text.c_str()));
  if (item == kClose) {
    MyDiscardPanel(panel);
  } else if (item == kCopy) {
    ClipboardPutText(text.c_str());
  } else if (item == kPrint) {
    PrintTextBuffer(text.c_str(), "");
  } else if (item == kSave) {
    char path[MAX_PATHNAME_LEN] = "";
    if (FileSelectPopup("", "EN50160_Protocol.txt", "*.txt", LRST(13.135f), VAL_SAVE_BUTTON, 0, 0, 1, 1, path) <= 0)
      return;
    std::FILE *f = std::fopen(path, "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) {
      const std::string title = LRST(13.131f), text = LRST(13.155f);
      MessagePopup(title.c_str(), text.c_str());
    }
  }
}
