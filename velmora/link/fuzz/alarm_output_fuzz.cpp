// An alarm output's line from "ALARM.TXT" (or a field typed in the dialog):
// both conversions on any text stay within the output string's room, and a
// display form converted back and forth again reads the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/alarm_output_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  char text[kAlarmOutputStringMax + 1];
  const std::size_t max = kAlarmOutputStringMax;
  std::size_t length = size < max ? size : max;
  std::memcpy(text, data, length);
  text[length] = '\0';
  char other[kAlarmOutputStringMax + 1];
  std::memcpy(other, text, length + 1);

  ConvertOutputString(text, 1);
  if (std::strlen(text) > kAlarmOutputStringMax) __builtin_trap();
  char display[kAlarmOutputStringMax + 1];
  std::memcpy(display, text, sizeof display);
  ConvertOutputString(text, 0);
  ConvertOutputString(text, 1);
  if (std::strcmp(text, display) != 0) __builtin_trap();

  ConvertOutputString(other, 0);
  if (std::strlen(other) > kAlarmOutputStringMax) __builtin_trap();
  return 0;
}
