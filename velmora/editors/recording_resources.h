// Controls of the recording-mode panel, panel 1 of "aufzeich.uir". The
// groups share one pattern: base + 0 interval field, 1 interval list,
// 2 pretrigger, 3 recording time, 4 hold-off, 5 interval points,
// 6 pretrigger points, 7 record count, 8 memory-time text.
#pragma once

enum {
  kRecPanel = 1,
  kRecOK = 2,
  kRecCancel = 3,
  kRecDefault = 4,
  kRecOptionTime = 5,
  kRecOptionPoints = 6,
  kRecContinuousRms = 7,
  kRecContinuousHarm = 8,

  kRecRmsBase = 10,
  kRecHarmBase = 20,
  kRecRndBase = 30,
  kRecOszBase = 40,
  kRecTrnBase = 50,
  kRecInterval = 0,
  kRecList = 1,
  kRecPretrigger = 2,
  kRecRecTime = 3,
  kRecHoldOff = 4,
  kRecIntervalPoints = 5,
  kRecPretriggerPoints = 6,
  kRecCount = 7,
  kRecMemoryText = 8,
  // The waveform group's interval slot shows the nominal sample frequency
  // (kHz), the transient group's holds its sample frequency (kHz).
  kRecOszSampleFreq = kRecOszBase + kRecInterval,
  kRecTrnSampleFreq = kRecTrnBase + kRecInterval,

  kRecFreeMinutes = 60,
  kRecFreeSeconds = 61,
  kRecFreePoints = 65,
  kRecFreeMemoryText = 68,

  // Unit labels.
  kRecUnitRmsInterval = 70,
  kRecUnitRmsPretrigger = 71,
  kRecUnitRmsRecTime = 72,
  kRecUnitRmsHoldOff = 73,
  kRecUnitHarmInterval = 74,
  kRecUnitHarmPretrigger = 75,
  kRecUnitHarmRecTime = 76,
  kRecUnitHarmHoldOff = 77,
  kRecUnitRndInterval = 78,
  kRecUnitRndPretrigger = 79,
  kRecUnitRndRecTime = 80,
  kRecUnitRndHoldOff = 81,
  kRecUnitOszPretrigger = 82,
  kRecUnitOszRecTime = 83,
  kRecUnitOszHoldOff = 84,
  kRecUnitTrnPretrigger = 85,
  kRecUnitTrnRecTime = 86,
  kRecUnitTrnHoldOff = 87,
  kRecUnitMinutes = 88,
  kRecUnitSeconds = 89,

  // The recording picture: four pictures stacked at one place, a caption.
  kRecPictureDelay = 90,
  kRecPictureLongDelay = 91,
  kRecPicturePretrigger = 92,
  kRecPictureContinuous = 93,
  kRecPictureCaption = 94,

  // Decorations (no texts): the table, the picture, the continuous boxes.
  kRecFrameTable = 95,
  kRecFramePicture = 96,
  kRecFrameContinuous = 97,

  // Static texts; the memory headings and the continuous heading are
  // moved or hidden by device type.
  kRecTextDisplay = 105,
  kRecTextMemoryHead = 110,
  kRecTextMemoryHead2 = 116,
  kRecTextMemoryHead3 = 119,
  kRecTextContinuous = 121,
};

constexpr int RecCtrl(int base, int slot) { return base + slot; }
