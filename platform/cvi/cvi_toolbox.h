// Toolbox instruments of the run-time: chained callbacks, the list module
// (1-based positions), the progress dialog, and the ini text escaping.
#pragma once

#include <cstddef>
#include <sys/types.h>

#include "cvi_userint.h"

// ---- Chained callbacks: run before the control's or panel's own callback,
// last chained first; a non-zero result swallows the event.
int ChainCtrlCallback(int panel, int control, CtrlCallbackPtr callback, void *callbackData, const char *typeName);
int UnchainCtrlCallback(int panel, int control, const char *typeName);
int GetChainedCallbackData(int panel, int control, const char *typeName, void **callbackData);
int ChainPanelCallback(int panel, PanelCallbackPtr callback, void *callbackData, const char *typeName);
int UnchainPanelCallback(int panel, const char *typeName);
int GetChainedPanelCallbackData(int panel, const char *typeName, void **callbackData);

// ---- Lists of fixed-size items.
typedef struct CviList *ListType;
enum { END_OF_LIST = 0, FRONT_OF_LIST = -1 };
typedef int (*CompareFunction)(void *item1, void *item2);  // 0 when equal
ListType ListCreate(size_t itemSize);
void ListDispose(ListType list);
size_t ListNumItems(ListType list);
int ListInsertItem(ListType list, const void *item, ssize_t position);  // 1 on success, 0 on failure
int ListGetItem(ListType list, void *item, ssize_t position);
int ListReplaceItem(ListType list, const void *item, ssize_t position);
int ListRemoveItem(ListType list, void *item, ssize_t position);  // item may be NULL
void *ListGetPtrToItem(ListType list, ssize_t position);
// Position of the first item from startPosition on that compares equal, 0 when none.
size_t ListFindItem(ListType list, void *item, ssize_t startPosition, CompareFunction compare);
void ListClear(ListType list);

// ---- Progress dialog: a real panel with an indicator and an optional
// cancel button; its callback data is this record.
typedef struct {
  int panel;
  int indicator;
  int cancelButton;
  int cancelRequested;
} ProgressDialogData;
enum { VAL_NO_MARKERS = 0, VAL_NO_INNER_MARKERS = 1, VAL_FULL_MARKERS = 2 };
int CreateProgressDialog(const char *title, const char *indicatorLabel, int modal, int markerStyle,
                         const char *cancelButtonText);
int UpdateProgressDialog(int panel, int percentComplete, int processEvents);  // 1 when cancel was pressed
int DiscardProgressDialog(int panel);

// ---- Escaping of ini strings (see the ini-file module).
int EscapeText(const char *text, char *escaped, size_t escapedSize);
int UnescapeText(const char *escaped, char *text, size_t textSize);
