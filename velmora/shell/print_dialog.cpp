// The print dialog: one pending request, the printer list of the printer
// profile, the "PRINTER" settings (stored only by the print button) and the
// print itself by the request's mode.
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "main_window.h"
#include "messages.h"
#include "printlst.h"
#include "shell_popups.h"
#include "vlm695.h"
#include "win_profile.h"

namespace {

// A print starts in print_dialog_start, which puts the request into g_request. On platform 1 it
// prints at once; elsewhere it fills a popup from the stored settings and returns. The popup's
// callbacks then run on their own: show_print_sett stores the controls, turns them into print
// attributes, closes the popup and lets print_request choose the print by g_request.mode. There is
// one g_request, so a new start replaces the request before it.
struct PrintRequest {
  int panel = 0, control = 0, mode = 0;
  char textFile[260] = "";
};
PrintRequest g_request;

// The dialog's settings: ini key, default, control.
const struct {
  // The order of the rows matters: show_print_sett keeps the values by row in an array of five and
  // picks bitmap, copies and font size as numbers 1, 3 and 4. A new row needs a larger array, and
  // a moved one needs new positions there.
  const char *key;
  int defaultValue, control;
} kSettings[] = {
    {"Printer", 0, kPrintDlgPrinter}, {"Bmp", 0, kPrintDlgBitmap},    {"Color", 1, kPrintDlgColour},
    {"Counts", 1, kPrintDlgCopies},   {"FontSize", 10, kPrintDlgFontSize},
};
const char *const kPrinterSection = "PRINTER";
const int kSmallestFontSize = 6, kTextFontSize = 10;

// Title and control labels of the dialog (section 51).
const struct {
  int control, index;
} kLabels[] = {
    {kPrintDlgPrint, 2},    {kPrintDlgCancel, 3}, {kPrintDlgPrinter, 4}, {kPrintDlgBitmap, 5},
    {kPrintDlgFontSize, 6}, {kPrintDlgColour, 7}, {kPrintDlgMono, 8},    {kPrintDlgCopies, 9},
};

// The printers of the profile's "PrinterPorts" when it names a default printer.
void fill_printer_list(int dialog) {
  // The device string is only tested for being empty; without a default printer the list stays
  // empty.
  char device[81] = "";
  GetProfileString("windows", "Device", "", device, sizeof device);
  ClearListCtrl(dialog, kPrintDlgPrinter);
  if (!device[0]) return;
  static char names[32768];
  // With a null key GetProfileString returns the key names of the whole section, one after
  // another, each closed by a zero byte. The loop steps over each name and its zero, and ends at
  // the returned length or at an empty name.
  DWORD n = GetProfileString("PrinterPorts", nullptr, "", names, sizeof names);
  int value = 0;
  for (const char *name = names; name < names + n && *name; name += std::strlen(name) + 1)
    InsertListItem(dialog, kPrintDlgPrinter, -1, name, value++);
  // Preselects the first printer; print_dialog_start may move the selection to the stored one
  // afterwards.
  if (value > 0) SetCtrlIndex(dialog, kPrintDlgPrinter, 0);
}

int setting(const char *key, int defaultValue) {
  int value = defaultValue;
  // The default is also the starting value, so it is the result even if the read leaves the
  // variable alone.
  ReadAppIniFile_Integer(kPrinterSection, key, &value, defaultValue);
  return value;
}

int print_text_file(const char *path) {
  SetPrintAttribute(ATTR_ORIENTATION, VAL_PORTRAIT);
  SetPrintAttribute(ATTR_BITMAP_PRINTING, 0);
  int rc = PrintTextFile(path, "");
  // The file is deleted whatever the print returned, so a caller hands over a file it no longer
  // needs.
  std::remove(path);
  return rc;
}

// Each checked window of the window-print dialog, fitted to the page; the
// main panel shows all of itself while it prints.
int print_window_list(int windowDialog) {
  int count = 0, rc = 0;
  GetNumListItems(windowDialog, 2, &count);
  for (int k = 0; k < count; k++) {
    int checked = 0, window = 0;
    IsListItemChecked(windowDialog, 2, k, &checked);
    GetValueFromIndex(windowDialog, 2, k, &window);
    // Unchecked rows and rows without a positive panel handle are passed over.
    if (!checked || window <= 0) continue;
    bool mainPanel = window == g_MainPanelHandle;
    if (mainPanel) MainPanelSize_DisplayAll(1);
    int one = druck_info_fenster(window, 0);
    if (mainPanel) MainPanelSize_DisplayAll(0);
    // Keeps the first failure but goes on with the remaining windows, so one bad window does not
    // stop the others.
    if (one < 0 && rc == 0) rc = one;
  }
  // The window dialog ends here, after its list has been read; its handle in g_request is of no
  // use afterwards.
  MyDiscardPanel(windowDialog);
  return rc;
}

// The bitmap choice reaches only the graph printout. Panels and controls set bitmap printing to 1
// themselves and text files set it to 0, overriding whatever an earlier print left in the
// attribute.
int print_request(int bitmapChoice) {
  const PrintRequest &r = g_request;
  switch (r.mode) {
    case kPrintPanel:
      SetPrintAttribute(ATTR_BITMAP_PRINTING, 1);
      return PrintPanel(r.panel, "", 1, VAL_ENTIRE_OBJECT, 0);
    case kPrintControl:
      SetPrintAttribute(ATTR_BITMAP_PRINTING, 1);
      return PrintCtrl(r.panel, r.control, "", 1, 0);
    case kPrintGraphInfo: return druck_info(r.panel, r.control, bitmapChoice);
    case kPrintTextFile: return print_text_file(r.textFile);
    case kPrintWindowList: return print_window_list(r.panel);
    default: return 0;
  }
}

}  // namespace

// Zero and positive codes count as success and show nothing, so callers can pass a print result on
// without testing it.
void print_report_failure(int code) {
  if (code >= 0) return;
  char number[16], text[kMessageResultSize], title[kMessageResultSize];
  std::snprintf(number, sizeof number, "%d", code);
  std::snprintf(title, sizeof title, "%s", LRS(2, 28));
  FillMessagePlaceholder(text, sizeof text, LRS(51, 10), "%s", number);
  MessagePopup(title, text);
}

int print_dialog_start(int panel, int control, int mode, const char *textFile) {
  g_request.panel = panel;
  g_request.control = control;
  g_request.mode = mode;
  // A null textFile leaves the earlier path in place, which does no harm because only
  // kPrintTextFile reads it.
  if (textFile) std::snprintf(g_request.textFile, sizeof g_request.textFile, "%s", textFile);
  if (getcurrentPlatform() == 1) {
    // This platform prints at once, with its own dialog for a whole panel.
    int rc = 0;
    if (mode == kPrintPanel) rc = PrintPanel(panel, "", 1, VAL_ENTIRE_OBJECT, 1);
    if (mode == kPrintControl) rc = PrintCtrl(panel, control, "", 1, 0);
    if (mode == kPrintGraphInfo) rc = druck_info(panel, control, 1);
    // A print the user cancelled is not reported as a failure.
    if (rc != UIEPrintCancelled) print_report_failure(rc);
    return 0;
  }
  int dialog = LoadPanel(0, "printlst.uir", kPrintDialogPanel);
  if (dialog < 0) return 0;
  SetPanelAttribute(dialog, ATTR_TITLE, LRS(51, 1));
  for (const auto &l : kLabels) SetCtrlAttribute(dialog, l.control, ATTR_LABEL_TEXT, LRS(51, l.index));
  fill_printer_list(dialog);
  int printers = 0;
  GetNumListItems(dialog, kPrintDlgPrinter, &printers);
  int printer = setting("Printer", 0);
  // The stored printer is a position, not a name, so it is checked against the present list: a
  // stored 3 with two printers leaves the first one selected.
  if (printer >= 0 && printer < printers) SetCtrlIndex(dialog, kPrintDlgPrinter, printer);
  // Any nonzero value becomes 1, so that colour and mono start as exact opposites, as togglecolor
  // expects.
  int colour = setting("Color", 1) != 0;
  SetCtrlVal(dialog, kPrintDlgColour, colour);
  SetCtrlVal(dialog, kPrintDlgMono, !colour);
  SetCtrlVal(dialog, kPrintDlgCopies, setting("Counts", 1));
  SetCtrlVal(dialog, kPrintDlgFontSize, setting("FontSize", kTextFontSize));
  // Only the graph printout offers the bitmap choice; text files never print as bitmaps.
  int bitmap = mode == kPrintGraphInfo ? setting("Bmp", 0) != 0 : mode != kPrintTextFile;
  SetCtrlVal(dialog, kPrintDlgBitmap, bitmap);
  SetCtrlAttribute(dialog, kPrintDlgBitmap, ATTR_DIMMED, mode != kPrintGraphInfo);
  // The popup is only put up here; the function returns while it is open and the print follows
  // from show_print_sett.
  InstallPopup(dialog);
  return 0;
}

int show_print_sett(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int values[5] = {0};
  for (size_t k = 0; k < sizeof kSettings / sizeof kSettings[0]; k++) {
    if (kSettings[k].control == kPrintDlgPrinter) {
      GetCtrlIndex(panel, kPrintDlgPrinter, &values[k]);
      // With no printer selected the index is negative and 0 is stored instead.
      if (values[k] < 0) values[k] = 0;
    } else {
      GetCtrlVal(panel, kSettings[k].control, &values[k]);
    }
    WriteAppIniFile_Integer(kPrinterSection, kSettings[k].key, values[k]);
  }
  int bitmap = values[1], copies = values[3], fontSize = values[4], mono = 0;
  GetCtrlVal(panel, kPrintDlgMono, &mono);
  // Copies and colour get their plain values first, and the lines below change them only for mono
  // or a positive copy count. Print attributes outlast a print, so without this an earlier choice
  // would carry over.
  SetPrintAttribute(ATTR_NUMCOPIES, 1);
  SetPrintAttribute(ATTR_COLOR_MODE, VAL_COLOR);
  int index = -1;
  GetCtrlIndex(panel, kPrintDlgPrinter, &index);
  char printer[256] = "";
  if (index >= 0 && GetLabelFromIndex(panel, kPrintDlgPrinter, index, printer) == 0 && printer[0])
    SetPrintAttribute(ATTR_PRINTER_NAME, printer);
  SetPrintAttribute(ATTR_PRINT_FONT_NAME, "Courier New");
  // Sizes below 6 fall back to 10, not to 6: 5 prints as 10, while 6 stays 6.
  SetPrintAttribute(ATTR_PRINT_POINT_SIZE, fontSize < kSmallestFontSize ? kTextFontSize : fontSize);
  if (mono) SetPrintAttribute(ATTR_COLOR_MODE, VAL_BW);
  if (copies > 0) SetPrintAttribute(ATTR_NUMCOPIES, copies);
  // The popup goes before the print starts. All control values must be in locals by now, since
  // panel is invalid after the discard; print_request works on the panel of the request instead.
  RemovePopup(0);
  DiscardPanel(panel);
  SetWaitCursor(1);
  int rc = print_request(bitmap);
  SetWaitCursor(0);
  print_report_failure(rc);
  return 0;
}

int Quit_print(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}

// The choice takes effect in the print attributes at once, but is not stored until show_print_sett
// runs.
int change_printer(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int index = -1;
  char printer[256] = "";
  if (GetCtrlIndex(panel, control, &index) == 0 && index >= 0 && GetLabelFromIndex(panel, control, index, printer) == 0)
    SetPrintAttribute(ATTR_PRINTER_NAME, printer);
  return 0;
}

// Makes two separate check boxes act as a pair. Switching one on clears the other; switching off
// the one that is on sets it again, so mono and colour are never both off after a click.
int togglecolor(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int other = control == kPrintDlgColour ? kPrintDlgMono : kPrintDlgColour, on = 0;
  GetCtrlVal(panel, control, &on);
  if (on) SetCtrlVal(panel, other, 0);
  else SetCtrlVal(panel, control, 1);  // one of the two stays on
  return 0;
}

// While the box is on, the colour pair is dimmed. Dimming does not change the values, so
// show_print_sett still reads and applies them.
int allgem_druck(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, control, &on);
  SetCtrlAttribute(panel, kPrintDlgColour, ATTR_DIMMED, on != 0);
  SetCtrlAttribute(panel, kPrintDlgMono, ATTR_DIMMED, on != 0);
  return 0;
}

// The count comes from the table itself, so a new callback needs just its own entry.
void PrintDialog_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(show_print_sett), CVI_CTRL_CALLBACK(Quit_print),   CVI_CTRL_CALLBACK(change_printer),
      CVI_CTRL_CALLBACK(togglecolor),     CVI_CTRL_CALLBACK(allgem_druck),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}

void PrintDialog_ResetForTests(void) {
  g_request = PrintRequest();
  inserted_texts_forget();
}
