// "ALARM.TXT" of a first-generation recorder: which events switch each of
// its eight alarm outputs, inversion, self-reset, the active message, the
// parallel-port reset and the mapping onto a digital I/O card.
#pragma once

#include <string>

#include "link/alarm_output_string.h"

enum {
  kAlarmOutputs = 8,
  kAlarmAutoResetMax = 1000,
  kAlarmFileMax = 50000,  // bytes read
};

struct AlarmSettings {
  std::string outputs[kAlarmOutputs];  // display form ("0x65:0x04000001 ...")
  bool invert[kAlarmOutputs] = {};
  int autoReset[kAlarmOutputs] = {};  // 0 (off) .. 1000
  bool messageOn = false;
  std::string message;
  bool noLptReset = false;
  bool mapToDioCard = false;
  int inputGroup = 2;  // 2 or 3
};

int AlarmFile_ClampAutoReset(int value);
// Applies the file's lines to the settings. Lines are matched at their very
// start; unknown lines, and lines naming an output outside 0-7, are ignored.
void AlarmFile_Read(const std::string &text, AlarmSettings *settings);
// The file's text, lines in CR LF: all "Output" lines, then "INVERT",
// "AutoReset", "ACTIVEMESSAGE", "NOLPTRESET", "MAPTODIOCARD".
std::string AlarmFile_Text(const AlarmSettings &settings);
