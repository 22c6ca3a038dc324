// Frequency-response correction of flexible current probes ("ZANTO"): the
// samples of one channel go through the complex factors of "korrvekt.bin"
// (the program folder; 32768 float pairs a + ib, one per bin of a
// 65536-point spectrum) and back, in place.
#pragma once

enum { kProbeTableBytes = 262144 };

// Corrects the first N = 2^m samples, m = min(floor(log2 n), 16), so the
// transform never runs past the samples; every sample is then limited to
// -32767 .. 32767. 0 when corrected; -1 with the samples untouched when the
// table file is missing or not exactly kProbeTableBytes long, or n < 2.
int MakeZANTOcorrecture(float *samples, int n);
