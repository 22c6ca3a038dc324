// Spectra of sampled waveforms for the bar graphs: the amplitude spectrum
// (r.m.s. value of each line) and the real or imaginary part of the power
// spectrum of a voltage and a current channel.
#pragma once

#include <cstdint>

#include "info_buffer.h"

enum { kPowerSpectrumReal = 3, kPowerSpectrumImaginary = 4 };

// Amplitude spectrum bars of the selected entry's slot 1 over the sample
// count of the buffer's first entry, padded with zeros to a power of two.
// 0; -1 with no arrays when that count is below 2.
int data_prepFFTbar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record);

// Power spectrum of selection[0] (voltage) and selection[1] (current), part
// 3 real or 4 imaginary, over the largest power of two of their common
// sample count. 0; -1 for counts that differ or are below 2, or another part.
int data_prepFFTLeistung(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record, int part);
