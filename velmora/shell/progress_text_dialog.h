// The progress-text dialog that long operations show: a modal box with a
// title, one line of changing text and an optional cancel button (also Esc).
// Callers hold only the panel handle; the dialog owns its record.
#pragma once

struct ProgressTextDialogData {
  int panel;
  int textControl;
  int cancelRequested;  // 1 after a cancel that no update has reported yet
  int cancelButton;     // 0 without a cancel button
};

// The panel handle, or a negative code (-12 out of memory). Hidden until the
// first update.
int CreateProgressTextDialog(const char *title, const char *message, int unused, const char *cancelLabel);
// 1 once after a cancel, else 0; a negative code when the dialog cannot be
// read or the text not set. A handle of 0 or less does nothing.
int UpdateProgressTextDialog(int panel, const char *text, int processEvents);
int DiscardProgressTextDialog(int panel);
