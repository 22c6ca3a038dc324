/*
 * Lets the user check outgoing feeders in a popup and passes the choice to the registered sum
 * routine. Opening the popup stores the record as the panel's callback data, and the commit
 * handler reads it back from there, so the record must live as long as the popup. The work on the
 * record goes through two handlers that have to be registered first; a missing one skips its step.
 */
#include "feeder_sum_popup.h"

#include <cstdio>

#include "cvi_userint.h"
#include "shell/main_window.h"
#include "shell/messages.h"

int popup_menu_item = 0;

namespace {
FeederActualFn g_actual = nullptr;
FeederSumFn g_sum = nullptr;
enum { kSumPanel = 12, kList = 2, kTake = 3, kItems = 11, kFeederKind = 11, kOnlineFeederKind = 17 };
}  // namespace

void FeederSumPopup_SetHandlers(FeederActualFn actual, FeederSumFn sum) {
  g_actual = actual;
  g_sum = sum;
}

int insert_summe_abgang(int, int, int, void *record, int menuItem, int) {
  // Set before the panel is loaded, so it changes even when loading fails.
  popup_menu_item = menuItem;
  const int panel = MyLoadPanel(0, "EvalSet_.uir", kSumPanel, 0);
  if (panel <= 0) return 0;
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, record);
  SetPanelAttribute(panel, ATTR_TITLE, LRST(4.427f));
  SetCtrlAttribute(panel, kTake, ATTR_LABEL_TEXT, LRST(4.428f));
  SetCtrlAttribute(panel, kTake, ATTR_CALLBACK_FUNCTION_POINTER, ubernehme_summe_abgang);
  ClearListCtrl(panel, kList);
  for (int position = 0; position < kItems; position++) {
    char label[300];
    // Labels start at 2: position 0 reads "2", position 10 reads "12".
    std::snprintf(label, sizeof label, "%s %d", LRST(4.429f), position + 2);
    InsertListItem(panel, kList, position, label, -1);
  }
  MyDisplayPanel(panel, 0, 0, 0);
  return 0;
}

int ubernehme_summe_abgang(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  // Item p names definition feeder p + 2, that is outgoing feeder p + 1:
  // its flag, and no other, is set.
  int flags[kFeederSumFlags] = {0};
  bool any = false;
  for (int p = 0; p < kItems; p++) {
    int checked = 0;
    IsListItemChecked(panel, kList, p, &checked);
    flags[p + 1] = checked ? 1 : 0;
    any = any || checked;
  }
  // Leaves before the record is touched, so its controls 26 and 27 keep their dimming.
  if (!any) {
    SetWaitCursor(0);
    DiscardPanel(panel);
    return -1;
  }
  void *data = nullptr;
  // Must be read before DiscardPanel, which ends the panel's attributes.
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  InfoBuffer *record = static_cast<InfoBuffer *>(data);
  if (record) {
    SetCtrlAttribute(record->eval_panel, 26, ATTR_DIMMED, 0);
    SetCtrlAttribute(record->eval_panel, 27, ATTR_DIMMED, 0);
    if (record->file_type_kind == kOnlineFeederKind) {
      // No online data yet: the choice stays open.
      if (record->buffers_freed) {
        SetWaitCursor(0);
        return -1;
      }
      if (g_sum) g_sum(record, flags);
    }
    // A recorded feeder record is summed only after the first handler confirms it is current.
    if (record->file_type_kind == kFeederKind && g_actual && g_actual(record) == 1 && g_sum) g_sum(record, flags);
  }
  DiscardPanel(panel);
  SetWaitCursor(0);
  return 0;
}
