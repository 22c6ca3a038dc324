/*
 * Shows the recorder's self-test in a window and keeps that window laid out. getvlmstatus loads
 * the panel, has fill_report ask the recorder and convert the answer, then labels, lays out and
 * displays it. Refreshing goes through the same fill_report on the open panel, from the button or
 * the menu. The text box is the only store of the report, so saving reads it back from there.
 */
#include "status_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "recorder_clock.h"
#include "selftest_report.h"
#include "service_texts.h"
#include "shell/main_window.h"
#include "shell/program_type.h"
#include "stations/station_list.h"

static const char kServicePanels[] = "service.uir";
static const int kGap = 10;

// The report of the active station's self-test into the text box; false
// (after the refusal's message) when the recorder gave none.
static bool fill_report(int panel) {
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  const char *reply = vlmtalk(address, "@GETSTATUS");
  // A reply starting with 'N' is a refusal. The wait cursor is reset before the message appears,
  // so callers need not do it when false comes back.
  if (reply[0] == 'N') {
    SetWaitCursor(0);
    ServiceMessage(49.003f, 49.004f, false);
    return false;
  }
  size_t length = std::strlen(reply);
  // The min keeps the start inside the reply. With fewer than three characters, start and end
  // coincide and convert_selftest appends nothing.
  const char *body = reply + std::min<size_t>(length, 3);  // past "OK "
  std::string report;
  report.reserve(length + 5000);
  convert_selftest(body, reply + length, &report);
  // Replaces the whole content, so a refresh does not add to the previous report.
  if (panel > 0) ResetTextBox(panel, kStatusText, report.c_str());
  return true;
}

static void label_menu_bar(int menuBar) {
  SetMenuBarAttribute(menuBar, kStatusMenuFile, ATTR_MENU_NAME, ServiceText(49.007f).c_str());
  SetMenuBarAttribute(menuBar, kStatusItemSave, ATTR_ITEM_NAME, ServiceText(49.008f).c_str());
  SetMenuBarAttribute(menuBar, kStatusItemClose, ATTR_ITEM_NAME, ServiceText(49.009f).c_str());
  SetMenuBarAttribute(menuBar, kStatusItemRefresh, ATTR_ITEM_NAME, ServiceText(49.010f).c_str());
  SetMenuBarAttribute(menuBar, kStatusItemClock, ATTR_ITEM_NAME, ServiceText(49.011f).c_str());
  SetMenuBarAttribute(menuBar, kStatusMenuRecorder, ATTR_MENU_NAME, ServiceText(49.012f).c_str());
  // Printing stays dimmed; StatusTest_Menu has no case for it.
  SetMenuBarAttribute(menuBar, kStatusItemPrint, ATTR_DIMMED, 1);
}

void getvlmstatus(int, int, void *callbackData, int) {
  int kind = callbackData ? *static_cast<int *>(callbackData) : 0;
  // The test for 0 keeps an entry without callback data from matching if CORVAN1K2K() returns 0.
  bool ours = (kind != 0 && kind == CORVAN1K2K()) || kind == 2 || kind == 3;
  if (!ours) return;
  SetWaitCursor(1);
  int panel = MyLoadPanel(0, kServicePanels, kStatusPanel, 0);
  if (panel < 0) {
    SetWaitCursor(0);
    return;
  }
  // The report is fetched before the panel is displayed, so a refusal shows just its message and
  // no empty window.
  if (!fill_report(panel)) {
    DiscardPanel(panel);
    return;
  }
  SetPanelAttribute(panel, ATTR_TITLE, ServiceText(49.005f).c_str());
  SetCtrlAttribute(panel, kStatusClose, ATTR_LABEL_TEXT, ServiceText(49.006f).c_str());
  int menuBar = LoadMenuBar(panel, kServicePanels, kStatusMenuBar);
  if (menuBar > 0) label_menu_bar(menuBar);
  // Called directly with a resize event to lay out the controls once before the panel becomes
  // visible.
  StatusTestPanel(panel, EVENT_PANEL_SIZE, nullptr, 0, 0);
  MyDisplayPanel(panel, 0, 0, -1);
  SetWaitCursor(0);
}

int StatusTestPanel(int panel, int event, void *, int, int) {
  if (event != EVENT_PANEL_SIZE) return 0;
  int menu = 0, height = 0, width = 0, buttonHeight = 0, buttonWidth = 0, secondWidth = 0;
  GetPanelAttribute(panel, ATTR_MENU_HEIGHT, &menu);
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  GetCtrlAttribute(panel, kStatusClose, ATTR_HEIGHT, &buttonHeight);
  GetCtrlAttribute(panel, kStatusClose, ATTR_WIDTH, &buttonWidth);
  GetCtrlAttribute(panel, kStatusRefresh, ATTR_WIDTH, &secondWidth);
  // The text box gets what the menu bar, the button row and two gaps leave, but at least kGap.
  // With height 400, menu 20 and button 25 that is 335; with height 50 it would be -15 and becomes
  // 10.
  int textHeight = std::max(height - menu - buttonHeight - 2 * kGap, kGap);
  SetCtrlAttribute(panel, kStatusText, ATTR_TOP, menu);
  SetCtrlAttribute(panel, kStatusText, ATTR_LEFT, 0);
  SetCtrlAttribute(panel, kStatusText, ATTR_WIDTH, width);
  SetCtrlAttribute(panel, kStatusText, ATTR_HEIGHT, textHeight);
  int buttonTop = menu + textHeight + kGap;
  // The buttons are placed from the right edge: at width 500 and button widths 80 and 90, Close
  // starts at 410 and Refresh at 310.
  int closeLeft = width - kGap - buttonWidth;
  SetCtrlAttribute(panel, kStatusClose, ATTR_TOP, buttonTop);
  SetCtrlAttribute(panel, kStatusClose, ATTR_LEFT, closeLeft);
  SetCtrlAttribute(panel, kStatusRefresh, ATTR_TOP, buttonTop);
  SetCtrlAttribute(panel, kStatusRefresh, ATTR_LEFT, closeLeft - kGap - secondWidth);
  SetCtrlAttribute(panel, kStatusRefresh, ATTR_VISIBLE, get_verbindflag(4));
  // With room enough this gives back the same height (20 + 335 + 10 + 25 + 10 = 400). It grows a
  // panel made too small, here from 50 to 75, so the buttons stay visible.
  SetPanelAttribute(panel, ATTR_HEIGHT, buttonTop + buttonHeight + kGap);
  return 0;
}

int StatusTest_Close(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

static void refresh(int panel) {
  SetWaitCursor(1);
  // After a refusal fill_report has already reset the cursor.
  if (fill_report(panel)) SetWaitCursor(0);
}

int StatusTest_Refresh(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) refresh(panel);
  return 0;
}

// The report as a text file of the user's choice.
static void save_report(int panel) {
  char path[1024] = "";
  std::string title = ServiceText(49.008f);
  // Zero or less means that no file was chosen.
  if (FileSelectPopup("", "*.txt", "*.txt", title.c_str(), VAL_SAVE_BUTTON, 0, 1, 1, 1, path) <= 0) return;
  std::string text = ServiceControlText(panel, kStatusText);
  // Binary mode writes the text's line ends exactly as the text box returned them.
  FILE *out = std::fopen(path, "wb");
  if (!out) return;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

void StatusTest_Menu(int, int menuItem, void *, int panel) {
  switch (menuItem) {
    case kStatusItemSave:
      save_report(panel);
      break;
    case kStatusItemClose:
      MyDiscardPanel(panel);
      break;
    case kStatusItemRefresh:
      refresh(panel);
      break;
    case kStatusItemClock:
      CorvanZeitEinstellen();
      break;
    default:
      break;
  }
}
