// Reader of the online feeder snapshot: little-endian header (sample time
// double, interval, nominal voltage, time, fraction) and three blocks of
// 112 floats (means, 10 ms maxima, minima), each ordered as three
// voltages, 37 currents, 36 active and 36 reactive powers.
#include "m4_online_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/remote_files.h"
#include "m4_layout.h"
#include "shell/custom_memory.h"
#include "stations/station_list.h"

namespace {
enum { kHeaderBytes = 24, kBlockFloats = 112, kBlocks = 3 };

// Each slot owns a copy of its value.
bool put(void **record, int slot, const unsigned char *from, unsigned size) {
  void *copy = callocmy(1, size);
  if (!copy) return false;
  std::memcpy(copy, from, size);
  record[slot] = copy;
  return true;
}

bool spread(void **record, const unsigned char *data) {
  const unsigned header[] = {8, 4, 4, 4, 4};
  unsigned at = 0;
  for (int slot = 0; slot < 5; slot++) {
    if (!put(record, slot, data + at, header[slot])) return false;
    at += header[slot];
  }
  struct Part {
    int first[kBlocks];  // record slot of block A, B, C
    int count;
  };
  const Part parts[] = {{{kM4U, kM4Umax, kM4Umin}, 3},
                        {{kM4I, kM4Imax, kM4Imin}, kM4CurrentInputs},
                        {{kM4P, kM4Pmax, kM4Pmin}, kM4PowerInputs},
                        {{kM4Q, kM4Qmax, kM4Qmin}, kM4PowerInputs}};
  for (int block = 0; block < kBlocks; block++) {
    const unsigned char *values = data + kHeaderBytes + block * kBlockFloats * 4;
    int index = 0;
    for (const Part &part : parts)
      for (int k = 0; k < part.count; k++, index++)
        if (!put(record, part.first[block] + k, values + index * 4, 4)) return false;
  }
  return true;
}
}  // namespace

int getonlinedata_m4(void **record) {
  if (!record) return -1;
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  char path[128];
  std::snprintf(path, sizeof path, "%s\\%s", address, "00000001.rt");
  const int handle = gfopen(path, "rb");
  if (!handle) return -1;
  gfseek(handle, 0, SEEK_END);
  const long size = gftell(handle);
  gfseek(handle, 0, SEEK_SET);
  // A recorder still writing the file keeps it; the next request renews it.
  if (size < kM4SnapshotBytes) {
    gfclose(handle);
    return -1;
  }
  unsigned char *data = static_cast<unsigned char *>(mallocmy(static_cast<unsigned>(size)));
  if (!data) {
    gfclose(handle);
    return -1;
  }
  const int read = gfread(data, 1, static_cast<int>(size), handle, 0);
  gfclose(handle);
  if (read < size) {
    std::free(data);
    return -1;
  }
  gremove(path);
  const int result = m4_snapshot_values(data, size, record);
  std::free(data);
  return result;
}

int m4_snapshot_values(const unsigned char *data, long size, void **record) {
  if (!data || !record || size < kM4SnapshotBytes) return -1;
  if (spread(record, data)) return 0;
  for (int i = 0; i < kM4Variables; i++) freeNULL_void(&record[i]);
  return -1;
}
