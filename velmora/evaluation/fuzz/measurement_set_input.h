// The input of the fuzz targets that follow a measurement from its files to
// what the program shows: the files of one measurement, each as a tag byte
// (which file), a little-endian 32-bit length and its bytes. A length past
// the input's end takes the rest; a tag the target does not know is passed
// over. Seeds are cut from the kept EN 50160 week (make_week_seeds.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "definition/def_registry.h"
#include "evaluation/file_type_chooser.h"

namespace measurement_set {

// The program's data-file and index-file tags of the 18 kinds.
inline char data_tags[kFileTypeKinds][kFileTypeTagSize] = {"EN",  "TD", "TL", "TSH", "CUT", "TVS",
                                                            "MW",  "TRG", "TN", "RND", "",    "M4",
                                                            "RTO", "RTT", "",  "RTC", "",    "RT4"};
inline const char index_tags[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI",
                                                                   "MWI", "TRI", "TNI", "RNI", "",    "M4I",
                                                                   "RTI", "RTJ", "",    "RCI", "",    "R4I"};

// Writes the files of the input as <base>.<suffix> (suffixes by tag, the
// tag taken modulo their count); files the input does not hold are removed.
inline void write_files(const uint8_t *data, size_t size, const std::string &base, const char *const *suffixes,
                        int count) {
  for (int i = 0; i < count; ++i) std::remove((base + "." + suffixes[i]).c_str());
  size_t at = 0;
  while (at + 5 <= size) {
    const int tag = data[at] % count;
    uint32_t length = static_cast<uint32_t>(data[at + 1]) | static_cast<uint32_t>(data[at + 2]) << 8 |
                      static_cast<uint32_t>(data[at + 3]) << 16 | static_cast<uint32_t>(data[at + 4]) << 24;
    at += 5;
    if (length > size - at) length = static_cast<uint32_t>(size - at);
    if (FILE *f = std::fopen((base + "." + suffixes[tag]).c_str(), "wb")) {
      if (length) std::fwrite(data + at, 1, length, f);
      std::fclose(f);
    }
    at += length;
  }
}

// The week's report keys (limits, nominal values, sensors) as the PC keeps
// them, installed as the current definition: a section line, then a key
// line and a value line each.
inline void install_definition(const char *path) {
  std::ifstream file(path, std::ios::binary);
  std::string section, key, value, text;
  std::vector<int> keys;
  std::getline(file, section);
  while (std::getline(file, key) && std::getline(file, value)) {
    if (!key.empty() && key.back() == '\r') key.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    keys.push_back(static_cast<int>(text.size()));
    text += key + "\n";
    std::istringstream words(value);
    for (std::string w; words >> w;) text += w + "\n";
  }
  DefData_Install(0, text.c_str(), keys.data(), static_cast<int>(keys.size()));
  SetDefDataCurrentBuffer(0);
}

}  // namespace measurement_set
