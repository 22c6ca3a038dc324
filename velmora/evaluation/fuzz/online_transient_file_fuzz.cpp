// Online transient files of any content and length through the reader, for
// any channel count and recorder generation: no byte may be read past the
// file, and every slot ends owned once.
// Input: channel count, generation, the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cvi_utility.h"
#include "evaluation/online_transient_file.h"
#include "fuzz_scratch.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

std::string g_dir;

void connect(int kind) {
  if (g_dir.empty()) {
    g_dir = fuzz_scratch::folder();
    cvi_set_project_dir(g_dir.c_str());
    setkomm(0);
    InitStations();
    SetStationAttr(0, 0, 6, 0);
  }
  SetDirectDevice(kind, g_dir.c_str(), "", "", 1, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const int channels = data[0] % 5;
  connect(data[1] & 1 ? 4 : 1);
  const std::string path = g_dir + "/00000002.rt";
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 2, 1, size - 2, f);
    std::fclose(f);
  }
  std::vector<void *> slots(TnSlot_Count(channels), nullptr);
  for (int i = 0; i < TnSlot_Samples(channels); i++) slots[i] = std::calloc(1, TnSlot_Size(channels, i));
  gettransonlinedata(slots.data(), channels);
  for (void *s : slots) std::free(s);
  std::remove(path.c_str());
  return 0;
}
