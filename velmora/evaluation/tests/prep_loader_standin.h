// A stand-in for the data loader of the preparations: the variables a test
// hands it (per name and sub-value number, as raw bytes), the record count
// and the version date it reports, and the names it was asked for.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "evaluation/prep_frame.h"
#include "shell/custom_memory.h"

namespace prepfix {

struct Loader {
  std::map<std::pair<std::string, int>, std::string> variables;  // (name, sub-value from 1) -> bytes
  int records = 0;
  std::string version = "20100101";
  std::set<std::string> headerValues;  // names the file's layout gives as one header value
  std::vector<std::string> asked;
  int calls = 0;
  int lastMode = 99;
};

Loader &loader();

// Installs the stand-in with an empty table.
void use_loader();

template <typename T>
void put(const std::string &name, int subValue, const std::vector<T> &values) {
  std::string bytes(values.size() * sizeof(T), '\0');
  if (!values.empty()) std::memcpy(&bytes[0], values.data(), bytes.size());
  loader().variables[{name, subValue}] = bytes;
}

}  // namespace prepfix
