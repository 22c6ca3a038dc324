// The feeder-sum popup of the feeder measurement: eleven outgoing feeders
// to check, handed as selection flags to the feeder sums.
#pragma once

#include "info_buffer.h"

enum { kFeederSumFlags = 12 };  // 0 the transformer feed, k outgoing feeder k

// The menu item under which a harmonic or feeder popup was opened last.
extern int popup_menu_item;

// The feeder measurement's routines the popup reaches (registered by the
// feeder module): whether the record is current (1) and the sums.
typedef int (*FeederActualFn)(InfoBuffer *record);
typedef int (*FeederSumFn)(InfoBuffer *record, const int *flags);
void FeederSumPopup_SetHandlers(FeederActualFn actual, FeederSumFn sum);

// Opens the popup for the record (fourth argument) under the menu item
// (fifth). 0.
int insert_summe_abgang(int panel, int control, int event, void *record, int menuItem, int unused);
// The popup's OK: -1 when nothing is checked (popup discarded) or the
// online record holds no data yet (popup kept), else 0.
int ubernehme_summe_abgang(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
