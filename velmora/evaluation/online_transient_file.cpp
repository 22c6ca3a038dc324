// Reading the online transient file. The reader checks the file against the
// layout it announces before anything is copied, so a file still being
// written is read again rather than past its end.
#include "online_transient_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/remote_files.h"
#include "stations/station_list.h"

int TnOnlineTextDialog = -1;

namespace {

enum { kSecondGenerationKind = 4, kDeviceAddressSize = 64, kMaxChannels = 4 };

void to_slot(void *slot, const unsigned char *from, size_t size) {
  if (slot) std::memcpy(slot, from, size);
}

int32_t read_i32(const unsigned char *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// The range tests must come first, as the single slots start at 2 * n. For n = 2, slots 0 and 1
// take 128 bytes, 2 to 5 take 4, 6 takes 1, 7 takes 8, 8 takes 4 and 9 takes 12.
int TnSlot_Size(int n, int slot) {
  if (slot < n) return kTnHeaderText;
  if (slot < 2 * n) return 4;
  if (slot == TnSlot_SecondByte(n)) return 1;
  if (slot == TnSlot_Interval(n)) return 8;
  if (slot == TnSlot_Unused(n)) return kTnUnusedWords;
  return 4;
}

// All layout checks precede the first copy, so a failed check leaves the slots as they were. The
// old sample block is freed here and must be null or come from malloc.
int gettransonlinedata(void **slots, int channels) {
  if (!slots || channels < 0 || channels > kMaxChannels) return -1;
  char address[kDeviceAddressSize] = "";
  get_device(0, nullptr, address, nullptr);
  char path[kDeviceAddressSize + 16];
  std::snprintf(path, sizeof path, "%s\\00000002.rt", address);
  int handle = gfopen(path, "rb");
  if (!handle) return -1;
  gfseek(handle, 0, SEEK_END);
  const long size = gftell(handle);
  gfseek(handle, 0, SEEK_SET);
  if (size <= 0) {
    gfclose(handle);
    return -1;
  }
  std::vector<unsigned char> file(static_cast<size_t>(size));
  const int got = gfread(file.data(), 1, static_cast<int>(size), handle, TnOnlineTextDialog);
  gfclose(handle);
  // A negative result of the read is caught here as well, because size is positive.
  if (got < size) return -1;

  const int n = channels;
  const bool secondGeneration = get_verbindflag(kSecondGenerationKind) != 0;
  const long timeBytes = secondGeneration ? 4 : 2;
  // Four channels with 4 time bytes give 4 * 133 + 4 + 4 + 8 = 548, and the samples start at 548 +
  // 4 + 12 + 1 = 565.
  const long pointsAt = static_cast<long>(n) * kTnChannelBlock + 4 + timeBytes + 8;
  const long samplesAt = pointsAt + 4 + kTnUnusedWords + 1;
  if (size < samplesAt) return -1;
  const int32_t points = read_i32(&file[pointsAt]);
  if (points < 0) return -1;
  // The product is formed in 64 bits: four channels with 300,000,000 points need 2,400,000,000
  // bytes, more than a 32-bit long holds.
  const long long block = 2LL * n * points;
  if (size - samplesAt < block) return -1;

  const unsigned char *p = file.data();
  for (int k = 0; k < n; k++) {
    to_slot(slots[TnSlot_Header(k)], p, kTnHeaderText);
    to_slot(slots[TnSlot_Gain(n, k)], p + kTnHeaderText, 4);
    p += kTnChannelBlock;
  }
  to_slot(slots[TnSlot_BaseTime(n)], p, 4);
  p += 4;
  if (secondGeneration) {
    to_slot(slots[TnSlot_Fraction(n)], p, 4);
  } else {
    to_slot(slots[TnSlot_Fraction(n)], p, 1);
    to_slot(slots[TnSlot_SecondByte(n)], p + 1, 1);
  }
  // Both layouts advance here by their own width, so the offsets below are the same for either.
  p += timeBytes;
  to_slot(slots[TnSlot_Interval(n)], p, 8);
  to_slot(slots[TnSlot_Points(n)], p + 8, 4);
  to_slot(slots[TnSlot_Unused(n)], p + 12, kTnUnusedWords);

  void *&samples = slots[TnSlot_Samples(n)];
  std::free(samples);
  // At least one byte is requested, so a null result means that the allocation failed and not that
  // there are no rows.
  samples = std::malloc(block > 0 ? static_cast<size_t>(block) : 1);
  if (!samples) return -1;
  if (block > 0) std::memcpy(samples, file.data() + samplesAt, static_cast<size_t>(block));
  return 0;
}
