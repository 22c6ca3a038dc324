// Controls of the harmonics and interharmonics set panel (panel 10 of the
// set panel files) that the preparation and the front end both reach.
#pragma once

enum HarmonicsPanelControl {
  kHarmUiL3 = 2,
  kHarmCosPhi = 3,
  kHarmNeutralVoltage2 = 4,
  kHarmNeutralCurrent2 = 5,
  kHarmMax = 6,
  kHarmDayBars = 7,
  kHarmRms = 8,
  kHarmReactive = 9,
  kHarmActive = 10,
  kHarmNeutralVoltage = 11,
  kHarmNeutralCurrent = 12,
  kHarmUiL2 = 13,
  kHarmUiL1 = 14,
  kHarmOrderText = 15,
  kHarmRelAbs = 16,
  kHarmCurrent = 17,
  kHarmVoltage = 18,
  kHarmCurrent2 = 19,
  kHarmVoltage2 = 20,
  kHarmLevelTime = 21,
  kHarmSpectrum = 22,
  kHarmProbability = 23,
  kHarmDayPopup = 24,
  kHarmInterharmonics = 25,
};

// Both statistic buttons off, then the given one on.
void set_ober_max_off(int panel, int control);
