// The measurement's identity texts that both the export data file and the
// settings summary print: the description as key and value lines, the
// nominal and limit values, and the table of the feeder measurement's shown
// channels. Read from the loaded definition on every call.
#pragma once

#include <string>
#include <vector>

struct ExportDescriptionLine {
  std::string key, value;  // both trimmed; the key keeps its ":"
};
// At most the first ten lines of "description" ("\r" removed, the escaped
// "\n" a line break, each line cut at 999 characters). A line without "@"
// splits at its first ":" (kept on the key); a single part is a value.
// Lines whose key and value are both empty are dropped.
std::vector<ExportDescriptionLine> ExportHeader_Description(void);
// Splits one description line as above (the line already cut).
ExportDescriptionLine ExportHeader_SplitLine(const std::string &line);

// A float key of the definition printed with a format of one float; empty
// when the key is missing.
std::string ExportHeader_FloatText(const char *key, const char *format);
// The mean-value interval in whole seconds as "%.3fs": the stored value
// truncated and divided by 1600 at 50 Hz, by 1920 otherwise (integer division).
std::string ExportHeader_MeanIntervalText(void);

// One shown channel of the feeder measurement: channel name, type name,
// factor ("%g"), feeder name, phase name, phase (else feeder) description.
struct ExportChannelRow {
  int channel;  // 0 ... 39
  std::string cells[6];
};
// Channel 6 (the neutral voltage input) always; every other channel when its
// feeder's "Aktiv%d" is not 0 (channels 0 to 5 both belong to "Aktiv1").
std::vector<ExportChannelRow> ExportHeader_ShownChannels(void);
