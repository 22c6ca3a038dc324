// The recorder keeps each interval's highest and lowest frequency as two
// four-byte entries apiece ("maxfTime" then "maxf", "minfTime" then "minf");
// the frequency kernel reads every record of "maxf" and "minf" as a stamp and
// a value. Loaded on their own they hold the values alone, half the bytes the
// kernel walks, so their stamps are woven in here. A file without the stamp
// entries keeps the pairs in "maxf" and "minf" themselves.
#include "en50160_frequency_stamps.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "evaluation/var_reader.h"
#include "shell/custom_memory.h"

namespace {

struct Pair {
  std::uint32_t stamp;
  float value;
};

// The values of `values` (records floats) as pairs with the stamps of the
// entry `stampName`; a stamp of 0 (no value for the kernel) where the stamp
// entry gave another record count. Null when the file has no such entry.
void *woven(IndexDat *index, const std::string &stampName, unsigned short channel, const void *values, int records,
            double from, double to, int kind, int mode) {
  void *stamps = nullptr;
  int stampRecords = 0, stampSize = 0;
  char version[kVersionTextSize] = "";
  fgetvarname_sized(index, stampName.c_str(), &channel, &stamps, from, to, kind, &stampRecords, mode, version,
                    &stampSize);
  if (!stamps) return nullptr;
  auto *pairs = static_cast<Pair *>(callocmy(static_cast<unsigned>(records) * sizeof(Pair), 1));
  if (pairs) {
    const auto *stamp =
        stampRecords == records && stampSize == 4 ? static_cast<const std::uint32_t *>(stamps) : nullptr;
    for (int j = 0; j < records; ++j) {
      pairs[j].stamp = stamp ? stamp[j] : 0;
      pairs[j].value = static_cast<const float *>(values)[j];
    }
  }
  freeNULL(&stamps);
  return pairs;
}

}  // namespace

int EN50160_LoadWithFrequencyStamps(IndexDat *index, const char *names, const unsigned short *channels,
                                    void **results, double from, double to, int kind, int *recordCount, int mode,
                                    char *identifier, int *sizes) {
  int loaded =
      fgetvarname_sized(index, names, channels, results, from, to, kind, recordCount, mode, identifier, sizes);
  if (loaded <= 0 || !recordCount || *recordCount <= 0 || !names) return loaded;
  std::istringstream words(names);
  std::string name;
  for (int i = 0; i < loaded && words >> name; ++i) {
    // Values of four bytes alone get their stamps; a file that keeps the
    // pairs in the entry itself is taken as it is.
    if ((name != "maxf" && name != "minf") || !results[i] || (sizes && sizes[i] != 4)) continue;
    void *pairs = woven(index, name + "Time", channels ? channels[i] : 1, results[i], *recordCount, from, to, kind,
                        mode);
    if (!pairs) continue;
    freeNULL(&results[i]);
    results[i] = pairs;
    if (sizes) sizes[i] = 8;
  }
  return loaded;
}
