// The report's cells: one key per table position, the text escaped for the
// document it goes into and marked red where it violates its limit.
#include <cmath>
#include <cstdio>

#include "cvi_formatio.h"
#include "en50160_report.h"
#include "shell/custom_numbers.h"

std::string EN50160_ReportText(int kind, const char *text) {
  std::string out;
  if (!text) return out;
  if (kind != kReportWord) return text;
  // Rich text reads backslash and braces as its own syntax and the document
  // is code page 1252: anything else would break or garble the report.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p == '\\' || *p == '{' || *p == '}') {
      out += '\\';
      out += static_cast<char>(*p);
    } else if (*p > 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", *p);
      out += hex;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out;
}

std::string EN50160_ReportLine(int kind, const std::string &documentText) {
  if (kind == kReportWord) return "\\pard " + documentText + "\\par\r\n";
  if (kind == kReportExcel) return documentText + "\r\n";
  return "  " + documentText + "\r\n";
}

int En50160_Tabelle_StringEinfuegen(int table, int row, int column, int colour, const char *text,
                                    KeyedCollection *collection, int kind) {
  char key[40];
  std::snprintf(key, sizeof key, "T%d,%d,%d", table, row, column);
  std::string value = EN50160_ReportText(kind, text);
  if (colour == kCellRed) value = kind == kReportWord ? "{\\cf6 " + value + "}" : value + "*";
  return Collection_AddItem(collection, key, value.c_str());
}

int En50160_Tabelle_FloatEinfuegen(int table, int row, int column, int colour, float value, float resolution,
                                   KeyedCollection *collection, int kind) {
  if (std::isnan(value)) return En50160_Tabelle_StringEinfuegen(table, row, column, kCellPlain, "---", collection, kind);
  float factor = 1.0f;
  char format[32] = "", text[64] = "";
  AusgabeFormatErmitteln(resolution, &factor, format);
  Fmt(text, format, static_cast<double>(value * factor));
  return En50160_Tabelle_StringEinfuegen(table, row, column, colour, text, collection, kind);
}
