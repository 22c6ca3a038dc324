// Printing: every job becomes a file, A4, in the print folder (or the file
// the caller names): PDF, PostScript, or PNG pages (one picture per page).
// Panels and controls print as pictures placed by the print attributes
// (orientation, fit to width or height, centring, colour mode, copies);
// texts print in a monospaced font, as many lines per page as fit. An
// interactive job first shows the print dialog, which the user may cancel.
// A job into the print folder is what a printer would have handed out: the
// document viewer shows it, where there is one.
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cvi_render.h"
#include "cvi_render_internal.h"
#include "cvi_settings.h"
#include "cvi_utility.h"
#include "cvi_text_convert.h"

namespace cvi {
namespace {

const double PAGE_SHORT = 595.28, PAGE_LONG = 841.89;  // A4 in points
const double MARGIN = 28.35;                            // 10 mm
const int PRINTER_DPI = 600, PICTURE_PRINTER_DPI = 150;

enum OutputForm { FormPdf, FormPostScript, FormPng };

struct PrintSettings {
  std::string printer = "PDF", font = "Courier New";
  int copies = 1, colourMode = VAL_COLOR, pointSize = 10, orientation = VAL_PORTRAIT;
  int areaWidth = VAL_INTEGRAL_SCALE, areaHeight = VAL_INTEGRAL_SCALE;
  int xOffset = VAL_CENTER_ON_PAPER, yOffset = VAL_CENTER_ON_PAPER;
  int xResolution = VAL_USE_PRINTER_DEFAULT, yResolution = VAL_USE_PRINTER_DEFAULT, bitmapPrinting = 1;
} settings;

std::string print_dir;
std::string last_file;

void page_size(double *w, double *h) {
  *w = settings.orientation == VAL_LANDSCAPE ? PAGE_LONG : PAGE_SHORT;
  *h = settings.orientation == VAL_LANDSCAPE ? PAGE_SHORT : PAGE_LONG;
}

bool ends_with(const std::string &s, const char *tail) {
  size_t n = strlen(tail);
  if (s.size() < n) return false;
  for (size_t k = 0; k < n; k++)
    if (tolower(static_cast<unsigned char>(s[s.size() - n + k])) != tolower(static_cast<unsigned char>(tail[k]))) return false;
  return true;
}

// The printer's form: printers named "... PNG" print pictures, "... PostScript"
// (or "... PS") PostScript; every other printer writes PDF.
OutputForm printer_form() {
  if (ends_with(settings.printer, "png")) return FormPng;
  if (ends_with(settings.printer, "postscript") || ends_with(settings.printer, " ps")) return FormPostScript;
  return FormPdf;
}

// A named file's form follows its extension, else the printer's.
OutputForm form_of(const std::string &file) {
  if (ends_with(file, ".png")) return FormPng;
  if (ends_with(file, ".ps")) return FormPostScript;
  if (ends_with(file, ".pdf")) return FormPdf;
  return printer_form();
}

int printer_dpi() { return printer_form() == FormPng ? PICTURE_PRINTER_DPI : PRINTER_DPI; }

// The job done: kept as the last, and a job of the print folder shown (a
// viewer that cannot show it tells the program so). A file the caller named
// is the caller's to show.
void job_done(const char *named, const std::string &file) {
  last_file = file;
  log_line("printed to %s", file.c_str());
  if ((named && *named) || document_viewer().empty()) return;
  OpenDocumentInDefaultViewer(file.c_str(), 0);
}

// The file a job writes: the one named, else the next free number in the folder.
int output_file(const char *named, std::string *out) {
  if (named && *named) {
    *out = named;
    return 0;
  }
  static const char *const extension[] = {"pdf", "ps", "png"};
  std::string dir = print_dir;
  if (dir.empty()) dir = getenv("PQ_PRINT_DIR") ? getenv("PQ_PRINT_DIR") : "print";
  mkdir(dir.c_str(), 0777);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(UIEIOError, "print folder \"%s\" is missing", dir.c_str());
  for (int n = 1; n < 100000; n++) {
    char name[32];
    snprintf(name, sizeof name, "/print-%04d.%s", n, extension[printer_form()]);
    if (stat((dir + name).c_str(), &st) != 0) {
      *out = dir + name;
      return 0;
    }
  }
  return fail(UIEIOError, "print folder \"%s\" is full", dir.c_str());
}

// Where a job's pages go. PDF and PostScript pages are drawn in points; a
// PNG page is a white picture at the x resolution, drawn in points scaled to
// it, and pages after the first go to "<name>-2.png", "<name>-3.png", ...
class PageSink {
 public:
  PageSink(const std::string &file, double pageWidth, double pageHeight)
      : file_(file), form_(form_of(file)), pw_(pageWidth), ph_(pageHeight) {
    if (form_ == FormPdf) surface_ = cairo_pdf_surface_create(file.c_str(), pw_, ph_);
    if (form_ == FormPostScript) surface_ = cairo_ps_surface_create(file.c_str(), pw_, ph_);
    if (surface_) cr_ = cairo_create(surface_);
  }
  ~PageSink() { finish(); }
  // The context of the page being drawn.
  cairo_t *page() {
    if (form_ == FormPng && !cr_) {
      int dpi = settings.xResolution > 0 ? settings.xResolution : PICTURE_PRINTER_DPI;
      double scale = dpi / 72.0;
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(pw_ * scale)),
                                            static_cast<int>(std::ceil(ph_ * scale)));
      cr_ = cairo_create(surface_);
      cairo_set_source_rgb(cr_, 1, 1, 1);
      cairo_paint(cr_);
      cairo_scale(cr_, scale, scale);
    }
    return cr_;
  }
  void endPage() {
    if (form_ != FormPng) {
      cairo_show_page(cr_);
      return;
    }
    pages_++;
    std::string name = file_;
    if (pages_ > 1) name = file_.substr(0, file_.size() - (ends_with(file_, ".png") ? 4 : 0)) + "-" + std::to_string(pages_) + ".png";
    keep(cairo_surface_write_to_png(surface_, name.c_str()));
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    cr_ = nullptr;
    surface_ = nullptr;
  }
  // 0, or a negative code when the file could not be written.
  int finish() {
    if (cr_) {
      keep(cairo_status(cr_));
      cairo_destroy(cr_);
      cr_ = nullptr;
    }
    if (surface_) {
      cairo_surface_finish(surface_);
      keep(cairo_surface_status(surface_));
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
    }
    if (status_ != CAIRO_STATUS_SUCCESS) return fail(UIEIOError, "cannot print to \"%s\": %s", file_.c_str(), cairo_status_to_string(status_));
    return 0;
  }

 private:
  void keep(cairo_status_t st) {
    if (status_ == CAIRO_STATUS_SUCCESS) status_ = st;
  }
  std::string file_;
  OutputForm form_;
  double pw_, ph_;
  cairo_surface_t *surface_ = nullptr;
  cairo_t *cr_ = nullptr;
  int pages_ = 0;
  cairo_status_t status_ = CAIRO_STATUS_SUCCESS;
};

// The print dialog of an interactive job: the user prints (may pick another
// printer by name) or cancels.
int ask_to_print(const char *what) {
  std::string printer;
  if (!print_dialog(what, settings.printer, settings.copies, &printer))
    return fail(UIEPrintCancelled, "printing of %s cancelled", what);
  if (!printer.empty()) settings.printer = printer;
  return 0;
}

void to_grey(cairo_surface_t *s, bool blackWhite) {
  cairo_surface_flush(s);
  unsigned char *data = cairo_image_surface_get_data(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned &px = *reinterpret_cast<unsigned *>(data + y * stride + x * 4);
      unsigned a = px >> 24, l = (((px >> 16) & 0xFF) * 299 + ((px >> 8) & 0xFF) * 587 + (px & 0xFF) * 114) / 1000;
      if (blackWhite) l = l >= a / 2 ? a : 0;
      px = (a << 24) | (l << 16) | (l << 8) | l;
    }
  cairo_surface_mark_dirty(s);
}

// Size in points of one side of the picture: fitted to the room, its own size,
// or tenths of a millimetre.
double side(int setting, double natural, double room) {
  if (setting == VAL_USE_ENTIRE_PAPER) return room;
  if (setting > 0) return setting / 254.0 * 72.0;
  return natural;
}

// scaled: the picture takes the print area the attributes give; else it
// keeps its own size (96 pixels per inch), only shrunk to fit the page. It
// prints as a bitmap when bitmap printing is on, on picture printers and in
// grey or black and white; else its lines and texts stay vectors and text.
int print_picture(const Picture &picture, const char *outputFileName, bool scaled) {
  std::string file;
  int rc = output_file(outputFileName, &file);
  if (rc < 0) return rc;
  cairo_surface_t *image = nullptr;
  if (settings.bitmapPrinting || settings.colourMode != VAL_COLOR || form_of(file) == FormPng) {
    image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_t *cr = cairo_create(image);
    picture.draw(cr);
    cairo_destroy(cr);
    if (settings.colourMode != VAL_COLOR) to_grey(image, settings.colourMode == VAL_BW);
  }
  double pw, ph;
  page_size(&pw, &ph);
  double roomW = pw - 2 * MARGIN, roomH = ph - 2 * MARGIN;
  double iw = picture.width, ih = picture.height;
  double naturalW = iw * 0.75, naturalH = ih * 0.75;  // 96 pixels per inch
  int areaWidth = scaled ? settings.areaWidth : VAL_INTEGRAL_SCALE, areaHeight = scaled ? settings.areaHeight : VAL_INTEGRAL_SCALE;
  double w = side(areaWidth, naturalW, roomW), h = side(areaHeight, naturalH, roomH);
  // A side left to the picture follows the other one, keeping the proportions.
  bool fixedW = areaWidth != VAL_INTEGRAL_SCALE, fixedH = areaHeight != VAL_INTEGRAL_SCALE;
  if (fixedW && !fixedH) h = w * ih / iw;
  if (fixedH && !fixedW) w = h * iw / ih;
  if (areaWidth == VAL_USE_ENTIRE_PAPER && areaHeight == VAL_USE_ENTIRE_PAPER) {
    double s = std::min(roomW / iw, roomH / ih);
    w = iw * s;
    h = ih * s;
  }
  double shrink = std::min({1.0, roomW / w, roomH / h});  // never beyond the page
  w *= shrink;
  h *= shrink;
  double x = settings.xOffset == VAL_CENTER_ON_PAPER ? (pw - w) / 2 : MARGIN + std::max(0, settings.xOffset) / 254.0 * 72.0;
  double y = settings.yOffset == VAL_CENTER_ON_PAPER ? (ph - h) / 2 : MARGIN + std::max(0, settings.yOffset) / 254.0 * 72.0;
  PageSink sink(file, pw, ph);
  for (int copy = 0; copy < std::max(1, settings.copies); copy++) {
    cairo_t *cr = sink.page();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / iw, h / ih);
    if (image) {
      cairo_set_source_surface(cr, image, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
      cairo_paint(cr);
    } else {
      picture.draw(cr);
    }
    cairo_restore(cr);
    sink.endPage();
  }
  rc = sink.finish();
  if (image) cairo_surface_destroy(image);
  if (rc < 0) return rc;
  job_done(outputFileName, file);
  return 0;
}

int print_text(const std::string &text, const char *outputFileName) {
  if (text.empty()) return 0;
  std::string file;
  int rc = output_file(outputFileName, &file);
  if (rc < 0) return rc;
  double pw, ph;
  page_size(&pw, &ph);
  int size = settings.pointSize > 0 ? settings.pointSize : 10;
  double lineHeight = size * 1.2;
  int perPage = std::max(1, static_cast<int>((ph - 2 * MARGIN) / lineHeight));
  // Lines without their CR, tabs to the next multiple of eight.
  std::vector<std::string> lines;
  std::string line;
  for (size_t k = 0; k <= text.size(); k++) {
    char ch = k < text.size() ? text[k] : '\n';
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (ch == '\t') {
      line.append(8 - line.size() % 8, ' ');
    } else if (ch != '\r') {
      line += ch;
    }
  }
  if (!text.empty() && text.back() == '\n') lines.pop_back();
  PageSink sink(file, pw, ph);
  PangoFontDescription *font = pango_font_description_from_string((settings.font + ", Monospace").c_str());
  pango_font_description_set_size(font, size * PANGO_SCALE);
  for (int copy = 0; copy < std::max(1, settings.copies); copy++)
    for (size_t first = 0; first < lines.size(); first += static_cast<size_t>(perPage)) {
      cairo_t *cr = sink.page();
      PangoLayout *layout = pango_cairo_create_layout(cr);
      pango_layout_set_font_description(layout, font);
      cairo_set_source_rgb(cr, 0, 0, 0);
      for (size_t k = first; k < std::min(lines.size(), first + static_cast<size_t>(perPage)); k++) {
        std::string utf8 = cp1252_to_utf8(lines[k]);
        pango_layout_set_text(layout, utf8.c_str(), -1);
        cairo_move_to(cr, MARGIN, MARGIN + (k - first) * lineHeight);
        pango_cairo_show_layout(cr, layout);
      }
      g_object_unref(layout);
      sink.endPage();
    }
  pango_font_description_free(font);
  if ((rc = sink.finish()) < 0) return rc;
  job_done(outputFileName, file);
  return 0;
}

}  // namespace
}  // namespace cvi

using namespace cvi;

void cvi_set_print_dir(const char *folder) { print_dir = folder ? folder : ""; }
const char *cvi_last_print_file(void) { return last_file.c_str(); }

int SetPrintAttribute(int attribute, int value) {
  PrintSettings &s = settings;
  auto area = [](int v) { return v == VAL_USE_ENTIRE_PAPER || v == VAL_INTEGRAL_SCALE || v > 0; };
  switch (attribute) {
    case ATTR_NUMCOPIES:
      if (value < 1 || value > 999) return fail(UIEInvalidAttributeValue, "%d copies", value);
      s.copies = value;
      return 0;
    case ATTR_COLOR_MODE:
      if (value < VAL_BW || value > VAL_COLOR) return fail(UIEInvalidAttributeValue, "colour mode %d", value);
      s.colourMode = value;
      return 0;
    case ATTR_PRINT_POINT_SIZE:
      if (value < 1 || value > 200) return fail(UIEInvalidAttributeValue, "point size %d", value);
      s.pointSize = value;
      return 0;
    case ATTR_ORIENTATION:
      if (value != VAL_PORTRAIT && value != VAL_LANDSCAPE) return fail(UIEInvalidAttributeValue, "orientation %d", value);
      s.orientation = value;
      return 0;
    case ATTR_PRINT_AREA_WIDTH: case ATTR_PRINT_AREA_HEIGHT:
      if (!area(value)) return fail(UIEInvalidAttributeValue, "print area %d", value);
      (attribute == ATTR_PRINT_AREA_WIDTH ? s.areaWidth : s.areaHeight) = value;
      return 0;
    case ATTR_XOFFSET: case ATTR_YOFFSET:
      if (value < 0 && value != VAL_CENTER_ON_PAPER) return fail(UIEInvalidAttributeValue, "offset %d", value);
      (attribute == ATTR_XOFFSET ? s.xOffset : s.yOffset) = value;
      return 0;
    case ATTR_XRESOLUTION: case ATTR_YRESOLUTION:
      if (value <= 0 && value != VAL_USE_PRINTER_DEFAULT) return fail(UIEInvalidAttributeValue, "resolution %d", value);
      (attribute == ATTR_XRESOLUTION ? s.xResolution : s.yResolution) = value;
      return 0;
    case ATTR_BITMAP_PRINTING: s.bitmapPrinting = value ? 1 : 0; return 0;
    case ATTR_PRINT_PAGE_WIDTH: case ATTR_PRINT_PAGE_HEIGHT: return fail(UIEReadOnlyAttribute, "the page size follows the orientation");
    default: return fail(UIEInvalidAttribute, "print attribute %d takes no number", attribute);
  }
}

int SetPrintAttribute(int attribute, const char *value) {
  if (!value) return fail(UIEInvalidArgument, "no text");
  switch (attribute) {
    case ATTR_PRINTER_NAME: settings.printer = value; return 0;
    case ATTR_PRINT_FONT_NAME: settings.font = value; return 0;
    default: return fail(UIEInvalidAttribute, "print attribute %d takes no text", attribute);
  }
}

int GetPrintAttribute(int attribute, int *value) {
  const PrintSettings &s = settings;
  double pw, ph;
  page_size(&pw, &ph);
  switch (attribute) {
    case ATTR_NUMCOPIES: *value = s.copies; return 0;
    case ATTR_COLOR_MODE: *value = s.colourMode; return 0;
    case ATTR_PRINT_POINT_SIZE: *value = s.pointSize; return 0;
    case ATTR_ORIENTATION: *value = s.orientation; return 0;
    case ATTR_PRINT_AREA_WIDTH: *value = s.areaWidth; return 0;
    case ATTR_PRINT_AREA_HEIGHT: *value = s.areaHeight; return 0;
    case ATTR_XOFFSET: *value = s.xOffset; return 0;
    case ATTR_YOFFSET: *value = s.yOffset; return 0;
    // The printer's own resolution stands in for "printer default".
    case ATTR_XRESOLUTION: *value = s.xResolution == VAL_USE_PRINTER_DEFAULT ? printer_dpi() : s.xResolution; return 0;
    case ATTR_YRESOLUTION: *value = s.yResolution == VAL_USE_PRINTER_DEFAULT ? printer_dpi() : s.yResolution; return 0;
    case ATTR_BITMAP_PRINTING: *value = s.bitmapPrinting; return 0;
    case ATTR_PRINT_PAGE_WIDTH: *value = static_cast<int>(pw + 0.5); return 0;
    case ATTR_PRINT_PAGE_HEIGHT: *value = static_cast<int>(ph + 0.5); return 0;
    default: return fail(UIEInvalidAttribute, "print attribute %d is no number", attribute);
  }
}

int GetPrintAttribute(int attribute, char *value) {
  switch (attribute) {
    case ATTR_PRINTER_NAME: strcpy(value, settings.printer.c_str()); return 0;
    case ATTR_PRINT_FONT_NAME: strcpy(value, settings.font.c_str()); return 0;
    default: return fail(UIEInvalidAttribute, "print attribute %d is no text", attribute);
  }
}

int PrintPanel(int panel, const char *outputFileName, int scaling, int area, int interactive) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (area != VAL_ENTIRE_OBJECT && area != VAL_VISIBLE_AREA) return fail(UIEInvalidArgument, "print area %d", area);
  if (interactive) {
    int rc = ask_to_print("a panel");
    if (rc < 0) return rc;
  }
  return print_picture(panel_picture(*p, area), outputFileName, scaling != 0);
}

int PrintCtrl(int panel, int control, const char *outputFileName, int scaling, int interactive) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  if (interactive && (rc = ask_to_print("a control")) < 0) return rc;
  return print_picture(ctrl_picture(*c, false), outputFileName, scaling != 0);
}

int PrintTextFile(const char *fileName, const char *outputFileName) {
  std::ifstream in(fileName ? fileName : "", std::ios::binary);
  if (!in) return fail(UIEFileNotFound, "text file \"%s\" not found", fileName ? fileName : "");
  std::stringstream ss;
  ss << in.rdbuf();
  return print_text(ss.str(), outputFileName);
}

int PrintTextBuffer(const char *buffer, const char *outputFileName) {
  return print_text(buffer ? buffer : "", outputFileName);
}
