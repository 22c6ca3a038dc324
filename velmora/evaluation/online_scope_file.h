// The online oscilloscope file "00000000.rt" of the active station: read
// whole through the remote file layer, removed, and split into the slots
// that the trigger preparation turns into entries.
#pragma once

#include <cstdint>

// Slot roles for G channels: 0 .. G-1 header texts (128 bytes), G .. 2G-1
// and 2G .. 3G-1 unused words, 3G .. 4G-1 gains, then base time, fraction,
// the first generation's second byte, sample interval, points, the
// digital configuration (three 16-bit words) and the sample block.
inline int OnlineSlot_BaseTime(int g) { return 4 * g; }
inline int OnlineSlot_Fraction(int g) { return 4 * g + 1; }
inline int OnlineSlot_SecondByte(int g) { return 4 * g + 2; }
inline int OnlineSlot_Interval(int g) { return 4 * g + 3; }
inline int OnlineSlot_Points(int g) { return 4 * g + 4; }
inline int OnlineSlot_DigitalConfig(int g) { return 4 * g + 5; }
inline int OnlineSlot_Samples(int g) { return 4 * g + 6; }
inline int OnlineSlot_Count(int g) { return 4 * g + 7; }
enum { kOnlineHeaderText = 128, kOnlineChannelBlock = 139 };

// The progress-text dialog the read reports to (-1 while none is open).
extern int TrgOnlineTextDialog;

// slots: OnlineSlot_Count(channels) pointers, the caller's allocations up to
// the configuration slot (a null slot is skipped); the reader fills the
// configuration slot (freed and nulled when no word is recorded) and
// allocates the sample slot. digital_config: three words, a non-zero low
// half meaning that digital word is recorded.
// 0 read and split; -1 not opened or a short read (worth another attempt);
// -2 empty, nothing read, or shorter than the fields and rows it announces
// (no capture will come). The file is removed after every read.
int getonlinedata(void **slots, int channels, const uint32_t *digital_config);
