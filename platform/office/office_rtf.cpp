// The rich-text writer. Pictures go through the UI layer's BMP reader and
// are stored as PNG, which every reader of rich text shows.
#include "office_rtf.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "cvi_bitmap.h"
#include "office.h"

namespace {

// Position i here is colour index i + 1, as index 0 means automatic: 0xFF0000 at position 5 is
// index 6. Reordering the entries would change the indexes callers pass.
const unsigned kWordColours[16] = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0xFFFF00, 0xFFFFFF,
                                   0x000080, 0x008080, 0x008000, 0x800080, 0x800000, 0x808000, 0x808080, 0xC0C0C0};
// 6.25 inches at 1440 twips to the inch; table columns share this width.
const int kTextWidthTwips = 9000;
// 1440 / 15 = 96 pixels to the inch.
const int kTwipsPerPixel = 15;

// Called by libpng with each piece of output; the io pointer is the string given to
// png_set_write_fn.
void append_png(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<std::string *>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char *>(data), length);
}

// Nothing to flush in memory. It is still supplied because libpng's default flush would treat the
// io pointer as a FILE.
void flush_png(png_structp) {}

// 32-bit 0xAARRGGBB pixels as a PNG (RGB, transparent pixels on white).
bool encode_png(int width, int height, const std::vector<unsigned> &pixels, std::string *out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Built before setjmp, so an error jump back there does not bypass its construction and the
  // memory is released on return.
  std::vector<unsigned char> row(size_t(width) * 3);
  // libpng reports errors by jumping back to this setjmp, which then returns nonzero and takes the
  // cleanup path.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, append_png, flush_png);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      unsigned p = pixels[size_t(y) * size_t(width) + size_t(x)];
      // Only a top byte of zero counts as transparent; with any other value the colour is used
      // unblended.
      if ((p >> 24) == 0) p = 0xFFFFFF;
      row[size_t(x) * 3] = (p >> 16) & 0xFF;
      row[size_t(x) * 3 + 1] = (p >> 8) & 0xFF;
      row[size_t(x) * 3 + 2] = p & 0xFF;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

office_rtf_t::office_rtf_t(void) : colours(kWordColours, kWordColours + 16) {}

// Returns a one-based index, reusing the existing entry for a known colour. The top byte is masked
// off first so that it cannot make equal colours differ. The first new colour after the standard
// ones gets 17.
int OfficeRtf_Colour(office_rtf_t *rtf, unsigned rgb) {
  rgb &= 0xFFFFFF;
  for (size_t i = 0; i < rtf->colours.size(); i++)
    if (rtf->colours[i] == rgb) return int(i) + 1;
  rtf->colours.push_back(rgb);
  return int(rtf->colours.size());
}

std::string OfficeRtf_Escape(const std::string &windows1252) {
  std::string out;
  // Read as unsigned, since bytes from 0x80 could be negative as plain char and miss the hex
  // branch. Control characters other than tab are dropped.
  for (unsigned char c : windows1252) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += char(c);
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 0x80) {
      char hex[8];
      // Byte 0xE4 becomes \'e4; the two-digit form is what the format requires.
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      out += hex;
    } else if (c >= 0x20) {
      out += char(c);
    }
  }
  return out;
}

void OfficeRtf_Paragraph(office_rtf_t *rtf, const std::string &text, int colour, bool bold) {
  // Resets paragraph and character formatting, so bold or colour from earlier text does not carry
  // over.
  rtf->body += "\\pard\\plain ";
  if (bold) rtf->body += "\\b ";
  if (colour > 0) rtf->body += "\\cf" + std::to_string(colour) + " ";
  rtf->body += OfficeRtf_Escape(text) + "\\par\n";
}

void OfficeRtf_Table(office_rtf_t *rtf, const std::vector<std::vector<office_rtf_cell_t>> &rows) {
  // Starting at 1 keeps the division below valid when there are no rows or only empty ones.
  size_t columns = 1;
  for (const auto &row : rows) columns = std::max(columns, row.size());
  // Six columns are 1500 twips wide, with right edges at 1500, 3000 and so on up to 9000.
  const int width = kTextWidthTwips / int(columns);
  for (const auto &row : rows) {
    rtf->body += "\\trowd\\trgaph70";
    for (size_t c = 0; c < columns; c++)
      rtf->body += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                   std::to_string(width * int(c + 1));
    rtf->body += "\n";
    // Short rows are filled with empty cells, because a row needs as many \cell marks as it
    // declared edges.
    for (size_t c = 0; c < columns; c++) {
      rtf->body += "\\pard\\intbl\\plain ";
      if (c < row.size()) {
        if (row[c].colour > 0) rtf->body += "\\cf" + std::to_string(row[c].colour) + " ";
        rtf->body += OfficeRtf_Escape(row[c].text);
      }
      rtf->body += "\\cell\n";
    }
    rtf->body += "\\row\n";
  }
  // An ordinary paragraph ends the table; without it a table written next would join this one.
  rtf->body += "\\pard\\plain\\par\n";
}

office_rtf_area_t OfficeRtf_PrintableArea(const std::string &rtfText) {
  struct Setting {
    const char *word;
    long value;
  } settings[] = {{"\\paperw", 12240}, {"\\paperh", 15840}, {"\\margl", 1800},
                  {"\\margr", 1800},   {"\\margt", 1440},   {"\\margb", 1440}};
  for (Setting &s : settings) {
    // The first setting of the document; a longer control word ("\\paperwx") is another.
    const size_t length = std::strlen(s.word);
    for (size_t at = rtfText.find(s.word); at != std::string::npos; at = rtfText.find(s.word, at + 1)) {
      const size_t digits = at + length;
      if (digits >= rtfText.size() || !std::isdigit(static_cast<unsigned char>(rtfText[digits]))) continue;
      // The cap keeps the sums below and their conversion to int in range for absurdly large
      // settings.
      s.value = std::min(std::strtol(rtfText.c_str() + digits, nullptr, 10), 1000000L);
      break;
    }
  }
  office_rtf_area_t area;
  // The defaults give 12240 - 3600 = 8640 wide and 15840 - 2880 = 12960 high. Margins wider than
  // the paper give 0.
  area.width = int(std::max(0L, settings[0].value - settings[2].value - settings[3].value));
  area.height = int(std::max(0L, settings[1].value - settings[4].value - settings[5].value));
  return area;
}

int OfficeRtf_PictureGroup(const std::string &bmpPath, const office_rtf_area_t &room, std::string *group) {
  int bitmap = 0, width = 0, height = 0;
  if (GetBitmapFromFile(bmpPath.c_str(), &bitmap) < 0 || bitmap <= 0) return OFFICE_ERR_OPEN;
  GetBitmapInfo(bitmap, &width, &height);
  // A size that is not positive leaves this empty, which is reported as an unreadable picture
  // further down.
  std::vector<unsigned> pixels(size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0));
  if (!pixels.empty()) GetBitmapPixels(bitmap, pixels.data(), int(pixels.size()));
  // Released before the checks that follow, so their early return cannot leak the bitmap.
  DiscardBitmap(bitmap);
  std::string png;
  if (pixels.empty() || !encode_png(width, height, pixels, &png)) return OFFICE_ERR_OPEN;
  // Whole on its page: a picture larger than the room shrinks, both ways by one factor.
  const double scale = std::min({1.0, double(room.width) / (double(width) * kTwipsPerPixel),
                                 double(room.height) / (double(height) * kTwipsPerPixel)});
  // To the nearest twip, which never passes the (whole) room.
  const long goalWidth = std::lround(width * kTwipsPerPixel * scale);
  // A 1000 by 500 pixel picture wants 15000 by 7500 twips; a room of 8640 by 12960 gives the
  // factor 0.576 and a goal of 8640 by 4320. The limit of 1.0 keeps small pictures from being
  // enlarged.
  const long goalHeight = std::lround(height * kTwipsPerPixel * scale);
  *group = "{\\pict\\pngblip\\picw" + std::to_string(width) + "\\pich" + std::to_string(height) + "\\picwgoal" +
           std::to_string(goalWidth) + "\\pichgoal" + std::to_string(goalHeight) + "\n";
  static const char hex[] = "0123456789abcdef";
  for (size_t i = 0; i < png.size(); i++) {
    const unsigned char b = static_cast<unsigned char>(png[i]);
    *group += hex[b >> 4];
    *group += hex[b & 15];
    // Breaks the line after 64 bytes, or 128 digits; readers ignore line breaks within picture
    // data.
    if (i % 64 == 63) *group += '\n';
  }
  *group += "}";
  return OFFICE_OK;
}

int OfficeRtf_Picture(office_rtf_t *rtf, const std::string &bmpPath) {
  std::string group;
  // An empty document has the same page settings as the finished one, so measuring it gives the
  // room without copying the body.
  int r = OfficeRtf_PictureGroup(bmpPath, OfficeRtf_PrintableArea(OfficeRtf_Text(office_rtf_t())), &group);
  if (r < 0) return r;
  rtf->body += "\\pard\\plain " + group + "\\par\n";
  return OFFICE_OK;
}

// The header is put together last, so colours added while the body was being written are in the
// table. The semicolon right after \colortbl is entry 0, the automatic colour.
std::string OfficeRtf_Text(const office_rtf_t &rtf) {
  std::string text = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl{\\f0\\fswiss Arial;}}\n{\\colortbl;";
  for (unsigned c : rtf.colours)
    text += "\\red" + std::to_string((c >> 16) & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
            std::to_string(c & 0xFF) + ";";
  text += "}\n\\fs20\n" + rtf.body + "}\n";
  return text;
}

int OfficeRtf_Save(const office_rtf_t &rtf, const std::string &path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string text = OfficeRtf_Text(rtf);
  out.write(text.data(), std::streamsize(text.size()));
  out.close();
  // The stream keeps its error state, so this one test covers a failed open, write or close.
  return out ? OFFICE_OK : OFFICE_ERR_OPEN;
}
