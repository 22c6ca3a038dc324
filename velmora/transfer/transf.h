// The transfer panel: one measurement of the active station copied into a
// directory of the PC, its definition and, per file type switched on, the
// record groups of a chosen time span. This module opens the transfer (the
// definition found, the destination chosen and checked, the time indexes of
// both sides loaded and drawn) and keeps the span and file-type selection;
// the copy itself is transf_batch.
#pragma once

#include "evaluation/index_dat.h"

enum TransferControl {
  kTransferPreset = 2,
  kTransferDuration = 3,
  kTransferAllOn = 7,
  kTransferAllOff = 8,
  kTransferSource = 10,
  kTransferDestination = 11,
  kTransferExpected = 12,
  kTransferStart = 13,
  kTransferEnd = 14,
  kTransferDone = 15,
  kTransferCopy = 16,
  kTransferGraph = 18,
  kTransferFirstButton = 19,
  kTransferNoData = 20,
  kTransferTimeMax = 21,  // the full-span toggle
};

enum { kTransferZoomLevels = 18, kTransferText = 260 };

// One transfer at a time; a new Transfer_Proc overwrites it.
struct TransferState {
  char sourcepath[kTransferText];
  char srcdefname[kTransferText];
  char targetpath[kTransferText];
  char tgtdefname[kTransferText];
  int deviceKind;
  int fileTypeCount;
  IndexDat *source;       // owned by the panel's chooser
  IndexDat *destination;  // owned by the panel's chooser
  int panel;
  int *buttons;
  char (*tags)[kFileTypeTagSize];
  char (*extensions)[kFileTypeTagSize];
  double zoom[kTransferZoomLevels][2];
  int zoomLevel;
  int fullSpanState;
  double remembered[2];
  int expected;  // getsize's total / 100
  char cleanupPath[kTransferText];
  int defStatus;
};

// 0: no start and stop commands needed; 1 needed, not active; 2 started.
extern int win311flag;
TransferState &Transfer_State(void);

// Opens a transfer: 0 with the panel open, -1 refused or cancelled. With
// destinationGiven 1 the directory is used without asking.
int Transfer_Proc(int destinationGiven, const char *directory, const char *ignored);
int Transfer_ToggleButtons(int panel, int on);
int set_cursor_from_transferstring(int panel, int control, const char *start, const char *end);
// The end text of a preset length (0: 10 minutes, 1: an hour, 2: a day, 3: 7
// days) after a start text "%d.%d.%d %d:%d:%d", in the same form; 0, or -1
// for a start that cannot be read.
int Transfer_PresetEnd(const char *start, int preset, char *end, int size);

// Callbacks of the panel.
int transfer_panel(int panel, int event, void *callbackData, int eventData1, int eventData2);
int Transfer_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Clear_File_Buttons(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int getsize(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int tran_conv_time(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int trans_sett_diff(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Transfer_zoom_in(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Transfer_zoom_out(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Transfer_view_all(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TransferPosCursor(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Transfer_ButtonsON(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Transfer_ButtonsOFF(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Transfer_TimeMax(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int data_copy(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The copy of the open transfer (the copy button's work); 0.
int Make_batch(int ignored);
// Sets a progress dialog's indicator clamped into its own range; the
// dialog's cancel request (cleared), a negative error, 0 without a dialog.
int MyUpdateProgressDialog(int panel, int value, int processEvents);

// Binds the panel's callbacks by name and the chooser's button refresh.
void Transfer_RegisterCallbacks(void);
