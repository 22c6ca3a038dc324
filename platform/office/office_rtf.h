// Word documents written as rich text: Windows-1252 paragraphs (bytes from
// 0x80 as \'hh; "\", "{" and "}" escaped), tables, a colour table whose
// first 16 entries are Word's standard colours (1 black ... 6 red ...), and
// BMP pictures embedded as PNG.
#pragma once

#include <string>
#include <vector>

struct office_rtf_cell_t {
  std::string text;
  int colour = 0;  // colour-table index, 0 = automatic
};

struct office_rtf_t {
  std::vector<unsigned> colours;  // 0xRRGGBB, index 1 first
  std::string body;
  office_rtf_t(void);
};

// The index of a colour, added to the table when new.
int OfficeRtf_Colour(office_rtf_t *rtf, unsigned rgb);
void OfficeRtf_Paragraph(office_rtf_t *rtf, const std::string &text, int colour = 0, bool bold = false);
// One row per vector; the widest row decides the column count.
void OfficeRtf_Table(office_rtf_t *rtf, const std::vector<std::vector<office_rtf_cell_t>> &rows);
// The room a page leaves for its content, in twips: paper less margins.
struct office_rtf_area_t {
  int width = 0, height = 0;
};
// The printable area of a rich-text document as its document settings give
// it (\paperw, \paperh, \margl, \margr, \margt, \margb; what it leaves out
// counts as rich text's defaults: US Letter, margins of 1.25 and 1 inch).
office_rtf_area_t OfficeRtf_PrintableArea(const std::string &rtfText);

// A paragraph holding the picture; OFFICE_ERR_OPEN when the BMP cannot be read.
// The picture fits the printable area of the writer's own pages.
int OfficeRtf_Picture(office_rtf_t *rtf, const std::string &bmpPath);
// The picture's group ("{\pict...}") alone, for insertion into another
// document: at 15 twips a pixel, or scaled down with its aspect kept to fit
// `room`.
int OfficeRtf_PictureGroup(const std::string &bmpPath, const office_rtf_area_t &room, std::string *group);
std::string OfficeRtf_Text(const office_rtf_t &rtf);
int OfficeRtf_Save(const office_rtf_t &rtf, const std::string &path);
// Text escaped for rich text.
std::string OfficeRtf_Escape(const std::string &windows1252);
