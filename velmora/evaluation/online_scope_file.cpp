// Reading the online oscilloscope file. The recorder writes the file once;
// it is removed after every read so that a broken capture cannot be read
// again or grow under the reader.
#include "online_scope_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/remote_files.h"
#include "stations/station_list.h"

int TrgOnlineTextDialog = -1;

namespace {

// get_verbindflag of this kind selects the file layout: a 4-byte fraction when it is nonzero, two
// single bytes otherwise.
enum { kSecondGenerationKind = 4, kDeviceAddressSize = 64 };

// Copies `size` bytes from the file buffer into a slot the caller allocated.
void to_slot(void *slot, const unsigned char *from, size_t size) {
  if (slot) std::memcpy(slot, from, size);
}

// Assembles the value from its lowest byte up, so neither the alignment of the file buffer nor the
// byte order of the machine matters.
int32_t read_i32(const unsigned char *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// A failure before the split leaves the slots untouched. The sample slot must come in as null or a
// malloc pointer, because it is freed before the new block is stored.
int getonlinedata(void **slots, int channels, const uint32_t *digital_config) {
  if (!slots || channels < 0 || channels > 8) return -2;
  char address[kDeviceAddressSize] = "";
  get_device(0, nullptr, address, nullptr);
  char path[kDeviceAddressSize + 16];
  std::snprintf(path, sizeof path, "%s\\00000000.rt", address);
  int handle = gfopen(path, "rb");
  if (!handle) return -1;
  gfseek(handle, 0, SEEK_END);
  long size = gftell(handle);
  gfseek(handle, 0, SEEK_SET);
  if (size <= 0) {
    gfclose(handle);
    return -2;
  }
  std::vector<unsigned char> file(static_cast<size_t>(size));
  int got = gfread(file.data(), 1, static_cast<int>(size), handle, TrgOnlineTextDialog);
  gfclose(handle);
  // The removal stands before the length checks, so a short read removes the file too.
  gremove(path);
  if (got <= 0) return -2;
  if (got < size) return -1;

  const int g = channels;
  uint16_t config[3] = {0, 0, 0};
  int words = 0;
  for (int w = 0; w < 3; w++) {
    // The upper half of each word is ignored: 0x00010000 counts as not recorded. Each recorded
    // word adds one 16-bit column to a row.
    config[w] = digital_config ? static_cast<uint16_t>(digital_config[w] & 0xFFFFu) : 0;
    if (config[w]) words++;
  }
  const bool second_generation = get_verbindflag(kSecondGenerationKind) != 0;
  const long fraction_bytes = second_generation ? 4 : 2;
  // Two channels with a 4-byte fraction give 2 * 139 + 4 + 4 + 4 = 290, and the samples start at
  // 299; with the 2-byte form both lie two bytes earlier.
  const long points_at = static_cast<long>(g) * kOnlineChannelBlock + 4 + fraction_bytes + 4;
  const long samples_at = points_at + 4 + 4 + 1;
  if (size < samples_at) return -2;
  const int32_t rows = read_i32(&file[points_at]);
  const long row_bytes = static_cast<long>(g + words) * 2;
  // Dividing the remaining bytes avoids a product of rows and row_bytes that could overflow. With
  // no channel and no digital word a row has no bytes, so any row count from 0 up passes.
  if (rows < 0 || (size - samples_at) / (row_bytes ? row_bytes : 1) < (row_bytes ? rows : 0)) return -2;

  const unsigned char *p = file.data();
  for (int i = 0; i < g; i++) {
    to_slot(slots[i], p, kOnlineHeaderText);
    to_slot(slots[g + i], p + 128, 4);
    to_slot(slots[2 * g + i], p + 132, 2);
    to_slot(slots[3 * g + i], p + 134, 4);
    // The copies above cover 138 bytes; the step of 139 also passes the block's last byte.
    p += kOnlineChannelBlock;
  }
  to_slot(slots[OnlineSlot_BaseTime(g)], p, 4);
  p += 4;
  if (second_generation) {
    to_slot(slots[OnlineSlot_Fraction(g)], p, 4);
    p += 4;
  } else {
    to_slot(slots[OnlineSlot_Fraction(g)], p, 1);
    to_slot(slots[OnlineSlot_SecondByte(g)], p + 1, 1);
    p += 2;
  }
  to_slot(slots[OnlineSlot_Interval(g)], p, 4);
  to_slot(slots[OnlineSlot_Points(g)], p + 4, 4);

  // A reference to the slot itself, so that freeing, nulling and allocating reach the caller's
  // array.
  void *&config_slot = slots[OnlineSlot_DigitalConfig(g)];
  if (words == 0) {
    std::free(config_slot);
    config_slot = nullptr;
  } else {
    if (!config_slot) config_slot = std::malloc(sizeof config);
    if (config_slot) std::memcpy(config_slot, config, sizeof config);
  }
  const size_t block = static_cast<size_t>(rows) * static_cast<size_t>(row_bytes);
  void *&samples = slots[OnlineSlot_Samples(g)];
  std::free(samples);
  // An empty block still asks for one byte, since malloc(0) may return null and would look like a
  // failure.
  samples = std::malloc(block ? block : 1);
  if (!samples) return -1;
  if (block) std::memcpy(samples, file.data() + samples_at, block);
  return 0;
}
