// A recorder's "ALARM.TXT", whatever it holds: the settings read from it stay
// in range (outputs 0-7, auto-reset 0-1000, output strings within their
// room), and writing them back gives a file that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "service/alarm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  AlarmSettings settings;
  AlarmFile_Read(std::string(reinterpret_cast<const char *>(data), size), &settings);
  for (int i = 0; i < kAlarmOutputs; i++) {
    if (settings.outputs[i].size() > kAlarmOutputStringMax) __builtin_trap();
    if (settings.autoReset[i] < 0 || settings.autoReset[i] > kAlarmAutoResetMax) __builtin_trap();
  }
  if (settings.inputGroup != 2 && settings.inputGroup != 3) __builtin_trap();
  std::string written = AlarmFile_Text(settings);
  AlarmSettings again;
  AlarmFile_Read(written, &again);
  if (AlarmFile_Text(again) != written) __builtin_trap();
  return 0;
}
