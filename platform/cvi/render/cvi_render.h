// Drawing of the user-interface model with cairo and pango: a control, a
// panel or a graph to PNG or SVG files and to bitmaps, and printing to PDF,
// PostScript or PNG files. The model is only read; texts (Windows-1252
// bytes in the model) are converted to Unicode when drawn.
#pragma once

#include <string>
#include <vector>

#include "cvi_bitmap.h"
#include "cvi_graph.h"

// Files: a control (without its label) or a whole panel.
int cvi_render_ctrl_png(int panel, int control, const char *fileName);
int cvi_render_ctrl_svg(int panel, int control, const char *fileName);
int cvi_render_panel_png(int panel, const char *fileName);
int cvi_render_panel_svg(int panel, const char *fileName);

// The texts of a panel's picture as its window shows it (its child panels
// in place), each with its box in the panel's pixels and what it belongs to:
// "axis PANEL:CONTROL:AXIS" for a graph's axis labels, "menu PANEL" for the
// names on a child panel's menu strip, "" for the rest. Texts a child panel
// or a clip hides are listed too.
struct CviDrawnText {
  double left = 0, top = 0, width = 0, height = 0;
  std::string text, role;  // text in UTF-8
};
int cvi_render_panel_texts(int panel, std::vector<CviDrawnText> *texts);

// The control as drawn, with its label when includeLabel is 1.
int GetCtrlDisplayBitmap(int panel, int control, int includeLabel, int *bitmap);
// The panel as drawn; scope VAL_ENTIRE_OBJECT or VAL_VISIBLE_AREA, and a
// rectangle of it (height or width 0 or less: all of it).
int GetPanelDisplayBitmap(int panel, int scope, Rect area, int *bitmap);

// ---- Printing: each print job becomes a file in the print folder -------------------------
// The folder is PQ_PRINT_DIR, else "print" in the working directory, unless set here.
// The file's form is the printer's: a printer whose name ends in "PNG" prints
// PNG pictures of the pages (150 dpi unless a resolution is set; pages after
// the first as "<name>-2.png", ...), one ending in "PostScript" or " PS"
// PostScript, any other PDF. A named output file's extension (".pdf", ".ps",
// ".png") chooses the form instead.
void cvi_set_print_dir(const char *folder);
// The file the last print job wrote ("" before any).
const char *cvi_last_print_file(void);

enum {
  VAL_PORTRAIT = 0,
  VAL_LANDSCAPE = 1,
  VAL_BW = 0,  // colour modes
  VAL_GRAYSCALE = 1,
  VAL_COLOR = 2,
  VAL_USE_PRINTER_DEFAULT = -1,
  VAL_USE_ENTIRE_PAPER = -2,  // print area: fit to the page's width or height
  VAL_INTEGRAL_SCALE = -3,    // print area: the picture's own size (96 pixels per inch)
  VAL_CENTER_ON_PAPER = -4,   // offsets
};

enum {
  ATTR_PRINTER_NAME = 6600,  // text
  ATTR_NUMCOPIES,
  ATTR_COLOR_MODE,
  ATTR_PRINT_FONT_NAME,  // text
  ATTR_PRINT_POINT_SIZE,
  ATTR_ORIENTATION,
  ATTR_PRINT_AREA_WIDTH,   // VAL_USE_ENTIRE_PAPER, VAL_INTEGRAL_SCALE or tenths of a millimetre
  ATTR_PRINT_AREA_HEIGHT,
  ATTR_XOFFSET,  // VAL_CENTER_ON_PAPER or tenths of a millimetre
  ATTR_YOFFSET,
  ATTR_XRESOLUTION,  // dots per inch; VAL_USE_PRINTER_DEFAULT reads back the printer's
  ATTR_YRESOLUTION,
  ATTR_BITMAP_PRINTING,
  ATTR_PRINT_PAGE_WIDTH,   // read only: the page in points (1/72 inch)
  ATTR_PRINT_PAGE_HEIGHT,  // read only
};

int SetPrintAttribute(int attribute, int value);
int SetPrintAttribute(int attribute, const char *value);
int GetPrintAttribute(int attribute, int *value);
int GetPrintAttribute(int attribute, char *value);

// outputFileName "" or null prints into the print folder, else writes that
// file. scaling 1: the picture takes the print area of the print attributes;
// 0: its own size (96 pixels per inch), shrunk only to fit the page. area
// VAL_ENTIRE_OBJECT: all of the panel that its scroll bars reach;
// VAL_VISIBLE_AREA: what its window shows. interactive 1 shows the print
// dialog first (a popup, answered as popups are); cancelled, the job prints
// nothing and returns UIEPrintCancelled.
int PrintPanel(int panel, const char *outputFileName, int scaling, int area, int interactive);
int PrintCtrl(int panel, int control, const char *outputFileName, int scaling, int interactive);
int PrintTextFile(const char *fileName, const char *outputFileName);
// An empty buffer prints nothing (it only settles the resolution read-back).
int PrintTextBuffer(const char *buffer, const char *outputFileName);
