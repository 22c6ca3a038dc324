// GETEVENTS replies and online event files of any content through the
// online event list: no byte may be read past the reply, a name or the
// file, and every array ends owned once (by the buffer or freed).
// Input: generation, bank flags, the reply's length (2 bytes), the reply,
// the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "custom_memory.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "eig_prep.h"
#include "info_buffer.h"
#include "link_mode.h"
#include "shell_services.h"
#include "station_list.h"

namespace {

std::string g_dir, g_reply;

char *reply(const char *, const char *) { return g_reply.data(); }

void connect(int kind) {
  if (g_dir.empty()) {
    char pattern[] = "/tmp/eigfuzzXXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) std::abort();
    g_dir = made;
    cvi_set_project_dir(g_dir.c_str());
    setkomm(0);
    InitStations();
    SetStationAttr(0, 0, 6, 0);
    ShellServices services{};
    services.vlmtalk = reply;
    ShellServices_Register(services);
    std::atexit([] { rmdir(g_dir.c_str()); });
  }
  SetDirectDevice(kind, g_dir.c_str(), "", "", 1, "");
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
  std::remove(path.c_str());
  return 0;
}
