// Message texts for the GPS and alarm dialog tests: every message its own
// number (so a popup shows which one it was), except the lists the dialogs
// build from one text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string> GpsAlarmMessages(void) {
  std::vector<std::string> lines = {
      "49.129\tMeinberg receiver (MEINBERG); Hopf receiver ( HOPF ) ;Trimble receiver (TRIMBLE);GENERIC",
      "49.130\tMeinberg receiver (MEINBERG);Internal receiver (INTERNAL)",
      "49.063\tFalling edge;Rising edge",
      "49.079\tInput ",
      "49.094\tOutput #number# events",
  };
  auto add = [&](int section, int first, int last) {
    for (int entry = first; entry <= last; entry++) {
      char number[16];
      std::snprintf(number, sizeof number, "%d.%03d", section, entry);
      bool listed = false;
      for (const std::string &l : lines) listed = listed || l.compare(0, 6, number) == 0;
      if (!listed) lines.push_back(std::string(number) + "\t" + number);
    }
  };
  add(3, 1, 200);
  add(7, 1, 200);
  add(12, 47, 60);
  add(47, 1, 180);
  add(49, 1, 140);
  return lines;
}
