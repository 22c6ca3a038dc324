// GETEVENTS replies and online event files of any content through the
// online event list, and recorded event variables of any content through
// the recorded list: no byte may be read past the reply, a name, the file
// or a variable, and every array ends owned once (by the buffer or freed).
// Input: generation, bank flags, the reply's length (2 bytes), the reply,
// the file; the file's bytes are also the recorded variables (a record
// count from its first byte, the twenty variables cut from the rest).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "evaluation/eig_prep.h"
#include "evaluation/er_prep.h"
#include "evaluation/info_buffer.h"
#include "evaluation/prep_frame.h"
#include "fuzz_scratch.h"
#include "shell/custom_memory.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

std::string g_dir, g_reply;

char *reply(const char *, const char *) { return g_reply.data(); }

void connect(int kind) {
  if (g_dir.empty()) {
    g_dir = fuzz_scratch::folder();
    cvi_set_project_dir(g_dir.c_str());
    setkomm(0);
    InitStations();
    SetStationAttr(0, 0, 6, 0);
    ShellServices services{};
    services.vlmtalk = reply;
    ShellServices_Register(services);
  }
  SetDirectDevice(kind, g_dir.c_str(), "", "", 1, "");
}

const uint8_t *g_bytes = nullptr;
size_t g_size = 0;

// The recorded variables: each name's buffer of `records` elements taken
// from the input in turn (zero past its end); a name whose selector bit is
// clear stays missing.
int recorded_loader(IndexDat *, const char *, const unsigned short *, void **results, double, double, int,
                    int *recordCount, int, char *version, int *sizes) {
  static const size_t kSizes[20] = {128, 128, 128, 4, 4, 4, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 1, 1, 4, 4};
  const int records = g_size > 0 ? g_bytes[0] % 40 : 0;
  const uint32_t present = g_size > 4 ? (g_bytes[1] | (g_bytes[2] << 8) | (g_bytes[3] << 16)) : 0;
  size_t at = 4;
  for (int i = 0; i < 20; i++) {
    if (!(present & (1u << i)) && i >= 12) continue;
    const size_t bytes = kSizes[i] * static_cast<size_t>(records);
    results[i] = callocmy(static_cast<unsigned>(bytes + 1), 1);
    if (sizes) sizes[i] = static_cast<int>(kSizes[i]);
    for (size_t b = 0; b < bytes && at < g_size; b++) static_cast<uint8_t *>(results[i])[b] = g_bytes[at++];
  }
  *recordCount = records;
  std::snprintf(version, 9, "%s", g_size > 3 && (g_bytes[3] & 0x80) ? "" : "20100101");
  return 20;
}

InfoBuffer *buffer() {
  static InfoBuffer *b = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const int kinds[] = {1, 3, 4, 4};
  connect(kinds[data[0] & 3]);
  size_t length = static_cast<size_t>(data[2] | (data[3] << 8)) % 1100;
  if (length > size - 4) length = size - 4;
  g_reply.assign(reinterpret_cast<const char *>(data + 4), length);
  const std::string path = g_dir + "/00000001.rt";
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 4 + length, 1, size - 4 - length, f);
    std::fclose(f);
  }
  const int flags[] = {-1, 0, 4095};
  online_event_record *records = nullptr;
  int count = 0;
  if (getereigdata(&records, &count, flags[data[1] % 3], flags[(data[1] / 3) % 3], flags[(data[1] / 9) % 3]) == 0)
    std::free(records);
  eig_prep(buffer(), 1, 0);
  dealloc_data_buf(buffer());

  g_bytes = data + 4 + length;
  g_size = size - 4 - length;
  PrepFrame_SetLoader(recorded_loader);
  Set_ProgrammType(data[1] & 1 ? 2 : 4);
  ereigniss_prep(buffer(), 4, 0.0, 1e9, data[0] >> 7);
  dealloc_data_buf(buffer());
  std::remove(path.c_str());
  return 0;
}
