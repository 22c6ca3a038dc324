// The online transient file "00000002.rt" of the active station: read whole
// through the remote file layer and split into the slots that the transient
// preparation turns into entries.
#pragma once

// Slot roles for N channels: 0 .. N-1 header texts (128 bytes), N .. 2N-1
// gains (4), then base time (4), fraction (4; the first generation's first
// byte), the first generation's second byte (1), sample interval (8, a
// double), points (4), the three unused words (12) and the sample block
// (allocated by the reader). The caller allocates every slot but the last.
inline int TnSlot_Header(int k) { return k; }
inline int TnSlot_Gain(int n, int k) { return n + k; }
inline int TnSlot_BaseTime(int n) { return 2 * n; }
inline int TnSlot_Fraction(int n) { return 2 * n + 1; }
inline int TnSlot_SecondByte(int n) { return 2 * n + 2; }
inline int TnSlot_Interval(int n) { return 2 * n + 3; }
inline int TnSlot_Points(int n) { return 2 * n + 4; }
inline int TnSlot_Unused(int n) { return 2 * n + 5; }
inline int TnSlot_Samples(int n) { return 2 * n + 6; }
inline int TnSlot_Count(int n) { return 2 * n + 7; }
enum { kTnHeaderText = 128, kTnChannelBlock = 133, kTnUnusedWords = 12 };

// Bytes of the size of each slot role except the sample block.
int TnSlot_Size(int n, int slot);

// The progress-text dialog the read reports to (-1 while none is open).
extern int TnOnlineTextDialog;

// The file of `channels` (0 .. 4) channels into the slots. 0 when the whole
// file arrived and holds every field and the rows it announces (the closing
// byte may be missing); -1 when it could not be opened, arrived short, or is
// shorter than its layout (worth another attempt: the recorder may still be
// writing it). The file stays where it is.
int gettransonlinedata(void **slots, int channels);
