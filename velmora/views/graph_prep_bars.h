// Front ends of the diagrams whose x axis is not the measuring time:
// spectra and power spectra of trigger records, symmetrical components,
// harmonic bars (maximum and RMS), daily extreme-value bars and bars per
// feeder. Arguments and result as the time front ends (graph_prep_series.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "evaluation/info_buffer.h"

int gr_prepFFTbar(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepFFTLeistung_real(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepFFTLeistung_imag(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepSymetrBar_mitsyst(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepSymetrBar_gegensyst(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepSymetrBar_nullsyst(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepMaxBar(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepRmsBar(short panel, InfoBuffer *buffer, const uint16_t *selection);
// 0, nothing shown, when the daily bars cannot be prepared.
int gr_prepDAYBar(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepAbgangBar(short panel, InfoBuffer *buffer, const uint16_t *selection);

// The bar text of the harmonic bars from the evaluation panel's switches:
// rms false for the maximum bars. Empty when no switch is on or the mode or
// measuring-system code has no text.
void GraphPrep_HarmonicBarText(const InfoBuffer *buffer, bool rms, char *text, size_t size);
