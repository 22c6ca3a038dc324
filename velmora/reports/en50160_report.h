// The EN 50160 report as a document: the cells of its fifteen tables, the
// report file filled from a template (Word rich text, Excel text, ASCII
// text), the weekly report panel that starts it and its text view.
#pragma once

#include <string>

#include "en50160_pages.h"
#include "en50160_record.h"
#include "link/keyed_collection.h"

// Output kinds of EN50160_Protokoll.
enum { kReportAscii = 0, kReportExcel = 1, kReportWord = 2 };

// A cell's colour: red marks a limit violation.
enum { kCellPlain = 0, kCellRed = 0xFF0000 };

// Text as the kind's document shows it: for the rich-text kind, backslash
// and braces escaped and bytes above 127 as "\'hh"; other kinds unchanged.
std::string EN50160_ReportText(int kind, const char *text);
// A line of the kind's document text standing on its own below a table,
// with its own line end: a paragraph in rich text, a row of its own in the
// workbook's data, an indented line in the text report. A template writes
// such a placeholder at the start of a line and ends it with nothing, so a
// table without the line leaves no empty one.
std::string EN50160_ReportLine(int kind, const std::string &documentText);

// Adds cell "T<table>,<row>,<column>" with the text (escaped for the kind,
// red wrapped as "{\cf6 text}" for kind 2 and "text*" otherwise). Returns
// Collection_AddItem's count.
int En50160_Tabelle_StringEinfuegen(int table, int row, int column, int colour, const char *text,
                                    KeyedCollection *collection, int kind);
// The value formatted with the decimals AusgabeFormatErmitteln chooses for
// the resolution; a value not computed (NaN) is "---".
int En50160_Tabelle_FloatEinfuegen(int table, int row, int column, int colour, float value, float resolution,
                                   KeyedCollection *collection, int kind);

// Every kernel result the tables show. A result that no kernel computed is
// NaN (shown "---").
struct En50160TableResults {
  bool harmonics = false;  // the statistics button (control 8) was enabled
  float thdShare[3], harmonicShare[3][25], p95[3][25], maximum[3][25];
  float flickerShare[3], plt95[3], pltMax[3];
  float slow95[3], slow100[3], slowValues95[3][3], slowExtremes[3][3];
  float rapid[3];
  float unbalance, unbalance95, unbalanceMax;
  float freq95Share, freq100Share, freqMax, freqMin, freqUp, freqLow;
  bool events = false;  // the record holds an event list
  double duration[4][4];  // [U, E, K, L][channel], seconds
  float largestU[4], smallestE[4];
  int count[4][4];
};

// Every result "not computed".
void EN50160_ClearTableResults(En50160TableResults *results);
// Runs the kernels on the record in table order.
void EN50160_ComputeTableResults(en50160_datastruct *record, En50160TableResults *results);
// Adds "opt95" and the cells of the fifteen tables, reading the limits from
// the definition.
void EN50160_WriteTables(const En50160TableResults &results, const char captions[4][kEn50160CaptionSize],
                         KeyedCollection *collection, int kind);
// Both in one.
void EN50160_ReportTables(en50160_datastruct *record, const char captions[4][kEn50160CaptionSize],
                          KeyedCollection *collection, int kind);

// Writes the report file of the kind from its template (user language, else
// "eng"); outPath (260 bytes) receives its path. The record is data, or the
// callback data of control 2 of panel. 0, or -1 without a template.
int EN50160_Protokoll(int kind, int panel, char *outPath, en50160_datastruct *data);

// The header placeholders' derived texts (exposed for their tests).
std::string EN50160_FirmwareText(const char *version);
// Label and text of description line `line` (1..10), "" beyond the lines.
void EN50160_DescriptionLines(const char *description, std::string labels[10], std::string texts[10]);
// "%5.2f%%" of the present share of the expected 10-minute intervals.
std::string EN50160_CoverageText(const en50160_datastruct *record);
