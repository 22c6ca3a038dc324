// The weekday popup of the unbalance, frequency, flicker and harmonics
// panels: the same popup as the RMS panel's (panel 1 of the set panel
// files, its marks kept in "statevlm.dat" state 13) with the quantity's own
// texts, selection and keep-current step, and the 24-hour graph of the
// selected entry in its three variants on one graph panel.
#pragma once

#include <cstdint>

#include "cvi_userint.h"
#include "evaluation/info_buffer.h"

struct QuantityDayPopup {
  float firstText;              // title; then two column labels, OK and the seven rows
  uint16_t *selectedEntry;      // handed to the graph preparation
  int16_t *daySelection;        // seven flags
  int (*actual)(InfoBuffer *);  // keeps the record current: 0 or more to draw
};

// Loads and shows the popup for the display record; its OK and table call
// the quantity's named callbacks `ok` and `change`. 0.
int QuantityDayPopup_Open(const QuantityDayPopup *popup, void *callbackData, CtrlCallbackPtr ok,
                          CtrlCallbackPtr change);
// The OK: state saved, popup removed, the three variants drawn. 0.
int QuantityDayPopup_Ok(const QuantityDayPopup *popup, int panel);
// The table: marks toggled and kept in the day selection. Its result.
int QuantityDayPopup_Change(const QuantityDayPopup *popup, int panel, int control, int event, int eventData1,
                            int eventData2);
