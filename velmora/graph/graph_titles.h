// The texts that name a diagram and its curves outside the graph: the title
// of text tables and exports, a curve's display name, the harmonic suffix of
// spectrum diagrams and the export item tree's text. Message texts that go
// into them are cut at their limits, never written past them.
#pragma once

#include <cstddef>
#include <string>

#include "graph_records.h"

enum {
  kGraphTitleSize = 100,        // titles: at most 99 characters
  kCurveNameSize = 260,         // curve names and export tree texts
  kHarmonicTextSize = 50,       // a text with its harmonic suffix: at most 49
  kSystemTextLimit = 19,        // characters of a system text
  kHarmonicMessageLimit = 7,    // characters of a harmonic message text
};

// Parts of a curve name (bits of `parts`), assembled in this order.
enum {
  kCurveQuantity = 1,
  kCurveUnit = 2,
  kCurveFeeder = 4,
  kCurvePhase = 8,
  kCurveSystem = 16,
};

// The title of a diagram by graph kind; the record is read only through the
// first four characters of its name (it begins with a diagram's name).
// text: kGraphTitleSize. Returns 0.
int GraphTitel(const void *record, int graphKind, char *text);
// The display name of one curve; feeder > 0 replaces the diagram's feeder,
// a prefix number > 0 goes before the diagram's name. text: kCurveNameSize.
int Graph_KurvenNamenErmitteln(const graph_datastruct *diagram, int feeder, int phase, int prefix, int parts,
                               char *text);
// Appends the harmonic text of a spectrum diagram ("Spect..." names) in
// place; text: kHarmonicTextSize.
void MessGrosse_ZusatzTextHarmonischeAnfugen(const graph_datastruct *diagram, char *text);
// The export tree text of a diagram (text: kCurveNameSize); its length.
int Corvan1_ExcelExportTreeText(const graph_datastruct *diagram, char *text);

// Without leading and trailing blanks (at most kCurveNameSize - 1 characters).
std::string graph_trimmed(const std::string &text);
// A message text cut to at most limit characters.
std::string graph_message_cut(float number, size_t limit);
