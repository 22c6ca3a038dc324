// Windows fitted to the page, the printer's resolution and the print labels
// of the evaluations.
#include "cvi_render.h"
#include "cvi_userint.h"
#include "messages.h"
#include "printlst.h"

int set_printer_attributes(int panel) {
  int height = 0, width = 0;
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  double ratio = width == 0 ? 1.5 : static_cast<double>(height) / width;
  // Portrait for a tall window, landscape for any other; the long side of
  // a very tall (or very wide) window fills the page, else its width does.
  bool portrait = height > width;
  bool fitWidth = portrait ? ratio <= 1.5 : ratio <= 2.0 / 3.0;
  SetPrintAttribute(ATTR_ORIENTATION, portrait ? VAL_PORTRAIT : VAL_LANDSCAPE);
  SetPrintAttribute(ATTR_PRINT_AREA_WIDTH, fitWidth ? VAL_USE_ENTIRE_PAPER : VAL_INTEGRAL_SCALE);
  SetPrintAttribute(ATTR_PRINT_AREA_HEIGHT, fitWidth ? VAL_INTEGRAL_SCALE : VAL_USE_ENTIRE_PAPER);
  SetPrintAttribute(ATTR_XOFFSET, VAL_CENTER_ON_PAPER);
  SetPrintAttribute(ATTR_YOFFSET, VAL_CENTER_ON_PAPER);
  SetPrintAttribute(ATTR_XRESOLUTION, VAL_USE_PRINTER_DEFAULT);
  SetPrintAttribute(ATTR_YRESOLUTION, VAL_USE_PRINTER_DEFAULT);
  SetPrintAttribute(ATTR_BITMAP_PRINTING, 1);
  return 0;
}

int druck_info_fenster(int panel, int) {
  set_printer_attributes(panel);
  SetWaitCursor(1);
  int rc = PrintPanel(panel, "", 1, VAL_ENTIRE_OBJECT, 0);
  SetWaitCursor(0);
  return rc < 0 ? rc : 0;
}

int PrinterDefaultDpiErmitteln(void) {
  SetPrintAttribute(ATTR_ORIENTATION, VAL_PORTRAIT);
  SetPrintAttribute(ATTR_PRINT_AREA_WIDTH, VAL_USE_ENTIRE_PAPER);
  SetPrintAttribute(ATTR_XRESOLUTION, VAL_USE_PRINTER_DEFAULT);
  PrintTextBuffer("", "");
  int dpi = 0;
  GetPrintAttribute(ATTR_XRESOLUTION, &dpi);
  return dpi;
}

int findlabelforauswertung(int evaluation) {
  // Print labels by evaluation number 0..19; numbers 2 and 3 have none.
  static const float kLabels[] = {51.029f, 51.030f, 0.0f,    0.0f,    51.031f, 51.032f, 51.033f,
                                  51.034f, 51.035f, 51.036f, 51.037f, 51.038f, 51.039f, 51.040f,
                                  51.041f, 51.028f, 51.043f, 51.044f, 51.042f, 51.045f};
  const float kOther = 51.046f;
  float label = evaluation >= 0 && evaluation < 20 && kLabels[evaluation] != 0.0f ? kLabels[evaluation] : kOther;
  return LRSTi(label);
}
