// The phasor of one harmonic of a spectrum entry (complex lines per slot):
// its magnitude and phase against the fundamental, or against nothing for
// a power spectrum.
#pragma once

#include <cstdint>

#include "info_buffer.h"

// Control of the evaluation panel that holds the harmonic order shown.
enum { kEvalPanelPhasorOrder = 21 };
// The reference angle of a power spectrum: none.
constexpr double kPhasorNoReference = -1.0e10;

// An entry without lines gets them first: "SppowN" the power spectrum of
// "KanalN" and "KanalN+4", any other name the spectrum of "Kanal" + its
// name from the sixth character. Per slot with lines, values[0] = (0,
// magnitude, h, magnitude) and values[1] = (0, phase, reference, phase),
// four doubles each, of line h * k (h the panel's order, k the lines per
// order). 0; -1 when the lines cannot be computed, the entry is not of
// evaluation type 21, k is below 1 or line h * k lies past the lines.
int data_prepPhasor(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record);
