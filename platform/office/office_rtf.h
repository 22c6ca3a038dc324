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
// A paragraph holding the picture; OFFICE_ERR_OPEN when the BMP cannot be read.
int OfficeRtf_Picture(office_rtf_t *rtf, const std::string &bmpPath);
// The picture's group ("{\pict...}") alone, for insertion into another document.
int OfficeRtf_PictureGroup(const std::string &bmpPath, std::string *group);
std::string OfficeRtf_Text(const office_rtf_t &rtf);
int OfficeRtf_Save(const office_rtf_t &rtf, const std::string &path);
// Text escaped for rich text.
std::string OfficeRtf_Escape(const std::string &windows1252);
