// The program's one print service: the print dialog with the stored printer
// settings (section "PRINTER" of program.ini), printing of panels, controls,
// text files and windows fitted to the page, and the graph printout with its
// information block and the graph panel's free texts.
#pragma once

#include <cstddef>

// What a print request prints.
enum {
  kPrintPanel = 0,
  kPrintControl = 1,
  kPrintGraphInfo = 2,  // a graph with its information block
  kPrintTextFile = 3,   // deleted after printing
  kPrintWindowList = 100,  // the windows checked in the window-print dialog
};

// Panels of "printlst.uir" and the print dialog's controls.
enum {
  kPrintoutPanel = 1,
  kPrintoutText = 2,   // template of a text field
  kPrintoutFrame = 3,  // template of a field frame
  kPrintDialogPanel = 2,
  kPrintDlgPrint = 2,
  kPrintDlgCancel = 3,
  kPrintDlgFontSize = 4,
  kPrintDlgCopies = 5,
  kPrintDlgColour = 6,
  kPrintDlgMono = 7,
  kPrintDlgBitmap = 8,
  kPrintDlgPrinter = 9,
};

// The printout's width inside a margin of 2 on each side of 800 units.
constexpr int kPrintoutMargin = 2, kPrintoutWidth = 796;

// The text field template's style value that centres the text; every other
// value leaves it as the template has it (left-justified).
enum { kPrintStyleCentred = 32 };

int print_dialog_start(int panel, int control, int mode, const char *textFile);
int show_print_sett(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Quit_print(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int change_printer(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int togglecolor(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int allgem_druck(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Fits a window to the page by its shape; the next print is a bitmap at the
// printer's default resolution.
int set_printer_attributes(int panel);
int druck_info_fenster(int panel, int control);
int PrinterDefaultDpiErmitteln(void);
int findlabelforauswertung(int evaluation);  // integer message id
// Shows the print failure message with the run-time's code (negative codes only).
void print_report_failure(int code);

int druck_info(int panel, int graph, int bitmap);
// The printout panel of druck_info, laid out but not printed: the block from
// the information text (length bytes; none: no block) and the graph copy
// below it. The free texts are in the graph while the panel exists; the
// caller discards it and removes them.
int druck_info_layout(int panel, int graph, const char *text, size_t length);
// Reads the information text: at most 10000 bytes, cut at the last whole
// line when the file is longer. False when the file is missing.
bool druck_info_read_text(const char *path, char *text, size_t size, size_t *length);
enum { kInfoTextMax = 10000 };

// Adds a (framed) text field at the cursor; 0 for left or top means the
// margin, -1 the previous field's. The cursor advances past the field and
// the other arguments go back to the template's values. Returns the field.
int TextFeldLaden(int panel, int *frame, int *left, int *top, int *width, int *height, int *pointSize, int *bold,
                  int *style, int *colour, const char *text);

// Free texts of a graph panel (controls "INSERT..." whose text does not
// begin with a blank) as text plots in the graph, at most 50.
enum { kMaxInsertedTexts = 50 };
int insert_text_into_graph(int panel, int graph);
int remove_text_from_graph(int panel, int graph);
int inserted_text_count(void);
void inserted_texts_forget(void);  // tests: the graph went with its panel

void PrintDialog_RegisterCallbacks(void);
void PrintDialog_ResetForTests(void);
