// Negative codes of the user-interface run-time. The program passes them back
// unchanged, so every call of the layer returns one of these instead of failing
// any other way. Out of memory keeps the value the program tests for (-12).
#pragma once

enum {
  UIENoError = 0,
  UIEInvalidPanel = -1,
  UIEInvalidControl = -2,
  UIEInvalidAttribute = -3,
  UIEInvalidAttributeValue = -4,
  UIEInvalidType = -5,
  UIEFileNotFound = -6,
  UIEResourceNotFound = -7,
  UIECallbackNotFound = -8,
  UIEBadFileFormat = -9,
  UIEIndexOutOfRange = -10,
  UIEInvalidMenuBar = -11,
  UIEOutOfMemory = -12,
  UIEInvalidMenuItem = -13,
  UIENotAPopup = -14,
  UIEIOError = -15,
  UIEStateNotFound = -16,
  UIEStateMismatch = -17,
  UIEItemNotFound = -18,
  UIEValueNotFound = -19,
  UIENotModalTarget = -20,
  UIENotInCallback = -21,
  UIEInvalidArgument = -22,
  UIEReadOnlyAttribute = -23,
  UIEItemDimmed = -24,
  UIEOutOfAxisRange = -25,
  UIEPrintCancelled = -26,  // the user cancelled the print dialog
  UIENoDisplay = -27,       // no window system could be opened
};
