// Quantities computed from loaded entries when a diagram of them is
// prepared: harmonics relative to the fundamental or the nominal voltage,
// relative maxima, absolute distortion, harmonic powers relative to the
// apparent power, the displacement factor, and the RMS and power spectra of
// sampled channels. Entries are indexes of one buffer; the result entry's
// slots receive new arrays (an older array there is released).
#pragma once

#include <cstdint>

#include "info_buffer.h"

// Control numbers of the evaluation-set panel read here.
enum { kEvalPanelQuantityMode = 16, kEvalPanelInterharmonics = 25, kQuantityModeNominal = 2 };

int calculate_ober_relative(InfoBuffer *buffer, uint16_t source, uint16_t result);
int calculate_ober_relative_max(InfoBuffer *buffer, uint16_t source, uint16_t result, uint16_t reference);
int calculate_thd_absolt(InfoBuffer *buffer, uint16_t relative, uint16_t fundamental, uint16_t result);
int calculate_ober_relative_to_s(InfoBuffer *buffer, uint16_t source, uint16_t currentFund, uint16_t voltageFund,
                                 uint16_t result);
int calculate_phi(InfoBuffer *buffer, uint16_t active, uint16_t reactive, uint16_t result);
// Spectrum of the channel *channel into the result's first slot: 2^k
// complex lines (k = floor(log2 N), N the sample count in the buffer's first
// entry) holding RMS values. -1 (result unchanged) for N below 2, a channel
// with fewer than N samples or an unknown header kind.
int calculate_spectrum(InfoBuffer *buffer, const uint16_t *channel, uint16_t result);
// Power spectrum of channels[0] (voltage) and channels[1] (current): per
// line (reactive, active). -1 as the spectrum, or for channels of different
// lengths (with its message box).
int calculate_power(InfoBuffer *buffer, const uint16_t *channels, uint16_t result);
// Status words of the result's slot: the OR of the sources' (negative: none)
// status words over n records. Nothing when a status entry or slot is missing.
int UpdateStatusForCalculatedValues(InfoBuffer *buffer, int slot, int n, int source1, int source2, int source3,
                                    int source4, int result);
