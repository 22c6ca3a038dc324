// Online oscilloscope files of any content and length through the reader,
// for any channel count, recorder generation and digital configuration:
// no byte may be read past the file, and every slot ends owned once.
// Input: channel count, generation, three configuration words, the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cvi_utility.h"
#include "evaluation/online_scope_file.h"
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
  if (size < 5) return 0;
  const int channels = data[0] % 9;
  connect(data[1] & 1 ? 4 : 1);
  const uint32_t config[3] = {static_cast<uint32_t>(data[2] & 3), static_cast<uint32_t>(data[3] & 3),
                              static_cast<uint32_t>(data[4] & 3)};
  const std::string path = g_dir + "/00000000.rt";
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 5, 1, size - 5, f);
    std::fclose(f);
  }
  std::vector<void *> slots(OnlineSlot_Count(channels), nullptr);
  for (int i = 0; i < 4 * channels; i++)
    slots[i] = std::calloc(1, i < channels ? kOnlineHeaderText : i < 2 * channels ? 4 : i < 3 * channels ? 2 : 4);
  const size_t tail[] = {4, 4, 1, 4, 4, 6};
  for (int i = 0; i < 6; i++) slots[4 * channels + i] = std::calloc(1, tail[i]);
  getonlinedata(slots.data(), channels, config);
  for (void *s : slots) std::free(s);
  std::remove(path.c_str());
  return 0;
}
