// The progress-text dialog. The run-time's own error popups are off during
// each operation, so failures come back only as return codes.
#include "progress_text_dialog.h"

#include <cstdlib>

#include "custom_textbox.h"
#include "cvi_userint.h"
#include "shell_standins.h"

// Runs a popup whose state lives in one heap record, attached to the panel as its callback data.
// Creation allocates the record and lays out the controls, an update finds the record again
// through the panel handle, and discarding frees both. The cancel callback only sets a flag in the
// record, so the caller learns of a cancel from its next update.
enum { kDialogWidth = 328, kMargin = 14, kButtonWidth = 70 };

namespace {
// Restores the previous error-popup setting on every way out.
struct QuietLibraryErrors {
  // The call returns the setting it replaces, so declaring the object both turns the popups off
  // and remembers what to restore.
  int previous = SetBreakOnLibraryErrors(0);
  ~QuietLibraryErrors() { SetBreakOnLibraryErrors(previous); }
};
}  // namespace

static int ProgressTextDialog_Cancel(int, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT && callbackData) static_cast<ProgressTextDialogData *>(callbackData)->cancelRequested = 1;
  return 0;
}

// Reads the panel's size, so it must run after the final height is set: a height of 100 on a 1080
// screen gives top 490.
static void center_on_screen(int panel) {
  int screenHeight = 0, screenWidth = 0, height = 0, width = 0;
  GetScreenSize(&screenHeight, &screenWidth);
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  SetPanelPos(panel, (screenHeight - height) / 2, (screenWidth - width) / 2);
}

// Stops at the first checked call that fails and returns its negative code; the caller then
// discards the panel and frees the record.
static int build(ProgressTextDialogData *d, const char *message, const char *cancelLabel) {
  int rc;
  if ((rc = SetPanelAttribute(d->panel, ATTR_CALLBACK_DATA, static_cast<void *>(d))) < 0) return rc;
  if ((d->textControl = NewCtrl(d->panel, CTRL_TEXT_MSG, message ? message : "", 0, kMargin)) < 0) return d->textControl;
  bool hasButton = cancelLabel && *cancelLabel;
  if (hasButton) {
    // Created outside the visible area, because its real place depends on the text height measured
    // further down.
    if ((d->cancelButton = NewCtrl(d->panel, CTRL_COMMAND_BUTTON, cancelLabel, -100, -100)) < 0) return d->cancelButton;
    if ((rc = InstallCtrlCallback(d->panel, d->cancelButton, ProgressTextDialog_Cancel, d)) < 0) return rc;
    if ((rc = SetCtrlAttribute(d->panel, d->cancelButton, ATTR_SHORTCUT_KEY, VAL_ESC_VKEY)) < 0) return rc;
    if ((rc = SetCtrlAttribute(d->panel, d->cancelButton, ATTR_WIDTH, kButtonWidth)) < 0) return rc;
  }
  int messageHeight = message ? TextHeight(d->panel, d->textControl, message) : 0;
  if ((rc = SetCtrlAttribute(d->panel, d->textControl, ATTR_TOP, 18 + messageHeight)) < 0) return rc;
  SetCtrlAttribute(d->panel, d->textControl, ATTR_LABEL_TOP, kMargin);
  SetCtrlAttribute(d->panel, d->textControl, ATTR_LABEL_LEFT, kMargin);
  int top, left, textHeight, width;
  if ((rc = GetCtrlBoundingRect(d->panel, d->textControl, &top, &left, &textHeight, &width)) < 0) return rc;
  if (hasButton) {
    SetCtrlAttribute(d->panel, d->cancelButton, ATTR_LABEL_FONT, VAL_APP_META_FONT);
    SetCtrlAttribute(d->panel, d->cancelButton, ATTR_LABEL_POINT_SIZE, 10);
    int buttonWidth = kButtonWidth, buttonHeight = 0;
    GetCtrlAttribute(d->panel, d->cancelButton, ATTR_WIDTH, &buttonWidth);
    GetCtrlAttribute(d->panel, d->cancelButton, ATTR_HEIGHT, &buttonHeight);
    // With a text height of 16 and a button height of 24, the button sits at 64 and the panel
    // becomes 102 high, leaving the margin of 14 below it.
    SetCtrlAttribute(d->panel, d->cancelButton, ATTR_TOP, textHeight + 48);
    SetCtrlAttribute(d->panel, d->cancelButton, ATTR_LEFT, kDialogWidth / 2 - buttonWidth / 2);
    rc = SetPanelAttribute(d->panel, ATTR_HEIGHT, textHeight + 48 + kMargin + buttonHeight);
  } else {
    rc = SetPanelAttribute(d->panel, ATTR_HEIGHT, textHeight + 28);
  }
  if (rc < 0) return rc;
  center_on_screen(d->panel);
  return 0;
}

int CreateProgressTextDialog(const char *title, const char *message, int, const char *cancelLabel) {
  QuietLibraryErrors quiet;
  // Zeroed memory means no cancel is pending and cancelButton is 0 until build creates one.
  auto *d = static_cast<ProgressTextDialogData *>(std::calloc(1, sizeof(ProgressTextDialogData)));
  if (!d) return UIEOutOfMemory;
  d->panel = MyNewPanel(0, title ? title : "", 0, 0, 100, kDialogWidth);
  if (d->panel < 0) {
    int rc = d->panel;
    std::free(d);
    return rc;
  }
  int rc = build(d, message, cancelLabel);
  if (rc < 0) {
    // The panel goes first, so no callback can still reach the record when it is freed.
    DiscardPanel(d->panel);
    std::free(d);
    return rc;
  }
  return d->panel;
}

int UpdateProgressTextDialog(int panel, const char *text, int processEvents) {
  if (panel <= 0) return 0;
  QuietLibraryErrors quiet;
  void *data = nullptr;
  int rc = GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  if (rc < 0) return rc;
  if (!data) return UIEInvalidPanel;
  auto *d = static_cast<ProgressTextDialogData *>(data);
  int visible = 0;
  GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
  if (!visible) InstallPopup(panel);  // the first update makes it appear
  if ((rc = SetCtrlVal(panel, d->textControl, text ? text : "")) < 0) return rc;
  // A click on cancel is delivered while events are processed, so the flag is read after this
  // call.
  if (processEvents) ProcessSystemEvents();
  int cancelled = d->cancelRequested;
  // Cleared on reading, so one cancel is reported once.
  d->cancelRequested = 0;
  return cancelled;
}

int DiscardProgressTextDialog(int panel) {
  if (panel <= 0) return 0;
  QuietLibraryErrors quiet;
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, nullptr);
  std::free(data);
  // RemovePopup(0) takes down the active popup, so it is called only when that is this dialog.
  if (GetActivePopup() == panel) RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}
