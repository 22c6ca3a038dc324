// Feeder data of any shape through the feeder preparation and its sums.
// The first byte picks the source: even bytes the online snapshot's reader
// (the rest is the file), odd bytes the loader, whose variables are cut
// from the rest in request order (two bytes of length each, a zero length
// for an absent variable) with the record count from the second byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "evaluation/m4_layout.h"
#include "evaluation/m4_online_file.h"
#include "evaluation/m4_prep.h"
#include "evaluation/m4_sums.h"
#include "evaluation/prep_frame.h"
#include "shell/custom_memory.h"

namespace {
const uint8_t *g_data;
size_t g_size;
int g_records;

int loader(IndexDat *, const char *names, const unsigned short *, void **results, double, double, int,
           int *recordCount, int, char *version, int *sizes) {
  std::istringstream words(names ? names : "");
  std::string name;
  int i = 0;
  for (; words >> name && i < kM4Variables; i++) {
    if (g_size < 2) break;
    size_t length = (g_data[0] | g_data[1] << 8) % 64;
    g_data += 2;
    g_size -= 2;
    if (length == 0) continue;
    // The loader's buffers hold a whole value per record.
    const size_t element = name == "sampletime" ? 8 : 4;
    const size_t bytes = static_cast<size_t>(g_records) * element;
    results[i] = callocmy(static_cast<unsigned>(bytes ? bytes : 1), 1);
    if (sizes) sizes[i] = static_cast<int>(element);
    const size_t used = std::min(length, g_size);
    if (results[i]) std::memcpy(results[i], g_data, std::min(used, bytes));
    g_data += used;
    g_size -= used;
  }
  *recordCount = g_records;
  version[0] = '\0';
  return i;
}

InfoBuffer *buffer() {
  static InfoBuffer *b = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  return b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  if (data[0] % 2 == 0) {
    void *record[kM4Variables] = {};
    if (m4_snapshot_values(data + 1, static_cast<long>(size - 1), record) == 0)
      for (void *p : record) std::free(p);
    return 0;
  }
  g_records = data[1] % 8;
  g_data = data + 2;
  g_size = size - 2;
  PrepFrame_SetLoader(loader);
  if (m4_prep(buffer(), 11, 0.0, 1.0, data[0] >> 7, "") == 0) {
    int flags[kM4SumFeeders];
    for (int k = 0; k < kM4SumFeeders; k++) flags[k] = (data[0] >> (k % 7)) & 1;
    Summe_actual(buffer(), flags);
  }
  return 0;
}
