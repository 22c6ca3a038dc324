// Reading what the renderer drew: pixels of a PNG and the text elements of
// an SVG (through xmllint) with their positions.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

// Gives tests access to rendered output, as pixel colours of a PNG or as text positions of an SVG.
// RenderedPng owns its cairo surface from construction to destruction and cannot be copied, which
// would destroy the surface twice. Callers check ok before reading pixels, because a file that
// fails to load still yields a surface object, but one without pixel data.
struct RenderedPng {
  cairo_surface_t *s = nullptr;
  explicit RenderedPng(const std::string &file) { s = cairo_image_surface_create_from_png(file.c_str()); }
  ~RenderedPng() { cairo_surface_destroy(s); }
  RenderedPng(const RenderedPng &) = delete;
  RenderedPng &operator=(const RenderedPng &) = delete;
  bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  int at(int x, int y) const {
    const unsigned char *d = cairo_image_surface_get_data(s);
    // Rows are stride bytes apart and pixels 4 bytes. With a stride of 40, pixel (2, 3) lies at 3
    // * 40 + 2 * 4 = 128. The mask drops the top byte and leaves 0xRRGGBB.
    unsigned px = *reinterpret_cast<const unsigned *>(d + y * cairo_image_surface_get_stride(s) + x * 4);
    return static_cast<int>(px & 0xFFFFFF);
  }
  // The colour within one pixel of (x, y).
  bool near(int x, int y, int colour) const {
    // All nine pixels may be read without a bounds check, so (x, y) must lie at least one pixel
    // inside the image.
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++)
        if (at(x + dx, y + dy) == colour) return true;
    return false;
  }
};

// The text elements of an SVG: text (leading blanks dropped) -> (x, y).
inline std::map<std::string, std::pair<double, double>> svg_text_positions(const std::string &svg) {
  std::map<std::string, std::pair<double, double>> found;
  std::string command = "xmllint --xpath \"//*[local-name()='text']\" '" + svg + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return found;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  size_t at = 0;
  while ((at = out.find("<text", at)) != std::string::npos) {
    size_t close = out.find('>', at), end = out.find("</text>", at);
    if (close == std::string::npos || end == std::string::npos) break;
    std::string tag = out.substr(at, close - at);
    auto attr = [&](const char *name) -> double {
      size_t p = tag.find(std::string(name) + "=\"");
      // A missing attribute gives NAN, which compares unequal to every number. Otherwise the
      // number starts after the name, the equals sign and the quote.
      return p == std::string::npos ? NAN : std::strtod(tag.c_str() + p + std::strlen(name) + 2, nullptr);
    };
    std::string text = out.substr(close + 1, end - close - 1);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    // A text that occurs more than once keeps the position of its last element.
    found[text] = {attr("x"), attr("y")};
    at = end;
  }
  return found;
}
