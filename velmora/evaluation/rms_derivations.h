// The values the RMS preparation derives from the loaded ones, each in place
// in the slots the common step allocated. f: the power scale factor of each
// phase (header_param_leistung); phase values are stored unscaled.
#pragma once

#include "info_buffer.h"

struct RmsDerivation {
  InfoBuffer *buffer;
  float f[4];
  int dropFourth;  // old data file of measuring system 2 or 4: slot 2 holds the total
  int formula;     // power-factor formula: 0 signed, other unsigned
  int kind;        // file-type kind (MW integrates sub-second times)
};

// Slot 2 (three slots) or 3 (four) of P, Q and their extremes as the
// weighted sum of the phases; status words ORed.
void Rms_PowerTotals(const RmsDerivation *d);
// "S", "maxS", "minS" from voltage and current.
void Rms_ApparentPower(const RmsDerivation *d);
void Rms_Lambda(const RmsDerivation *d);
void Rms_CosPhi(const RmsDerivation *d);
// "Arbeit", "ArbeitQ", "ArbeitS" integrated from the first record (only
// when the data file reported a version date).
void Rms_Energies(const RmsDerivation *d);
