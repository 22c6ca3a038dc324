// One-feeder choice. Feeders are listed by definition number n (1 to 12)
// with the value n - 1, the feeder index of the panel's feeder list.
#include "m4_feeder_popup.h"

#include <cstdio>

#include "cvi_callbacks.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/feeder_sum_popup.h"
#include "evaluation/file_type_choice.h"
#include "m4_front_end.h"
#include "shell/custom_naming.h"
#include "shell/messages.h"

namespace {
// Lets the user pick one feeder and has the feeder panel draw a diagram for it. insert_abgang
// stores the menu item in popup_menu_item and lists the active feeders; closeabgang looks that
// item up in kChoices, so the global must not change while the popup is open. It then puts the
// feeder into the set panel's list, evaluates the panel again and calls one of the two diagram
// callbacks directly.
enum { kPopupPanel = 9, kList = 2, kTake = 3, kFeederList = 23, kLevelTime = 17, kProbability = 18, kFeeders = 12 };

struct Choice {
  int menuItem;
  int quantity;  // the switch handed to m4auswert
  bool probability;
};
// Item 429, for example, ends in the probability diagram and 428 in the level-time diagram.
const Choice kChoices[] = {{428, 6, false}, {429, 6, true},  {452, 7, false}, {453, 7, true},
                           {522, 10, false}, {523, 10, true}, {538, 12, false}};
}  // namespace

int insert_abgang(int, int, int, void *record, int menuItem, int) {
  popup_menu_item = menuItem;
  const int panel = LoadPanel(0, "EvalSet_.uir", kPopupPanel);
  if (panel <= 0) return 0;
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, record);
  SetCtrlAttribute(panel, kTake, ATTR_CALLBACK_DATA, record);
  SetPanelAttribute(panel, ATTR_TITLE, LRST(4.425f));
  SetCtrlAttribute(panel, kTake, ATTR_LABEL_TEXT, LRST(4.426f));
  ClearListCtrl(panel, kList);
  for (int n = 1; n <= kFeeders; n++) {
    char key[16];
    std::snprintf(key, sizeof key, "Aktiv%d", n);
    int active = 1;
    // A feeder whose flag cannot be read is offered.
    if (get_int(key, 1, &active) != 0) active = 1;
    // m4find_and_dimm reads the value n - 1: n = 1 gives 0, named Trafo, and n = 4 gives 3, named
    // Abgang 3.
    if (active) InsertListItem(panel, kList, -1, Abgang_Name(n), n - 1);
  }
  InstallPopup(panel);
  return 0;
}

int closeabgang(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const Choice *choice = nullptr;
  for (const Choice &c : kChoices)
    if (c.menuItem == popup_menu_item) choice = &c;
  if (!choice) return 0;  // the popup stays
  const int setPanel = get_eval_set_handle(get_evaluation_set_actual());
  void *data = nullptr;
  if (setPanel > 0) GetChainedPanelCallbackData(setPanel, "dimm_data", &data);
  int feeder = 0;
  GetCtrlVal(panel, kList, &feeder);
  if (setPanel > 0) SetCtrlVal(setPanel, kFeederList, feeder);
  SetWaitCursor(1);
  // The feeder has to be in the list by now, because m4auswert reads it from the panel and
  // SetCtrlVal alone fires no callback.
  if (setPanel > 0) m4auswert(setPanel, choice->quantity, EVENT_COMMIT, data, 0, 0);
  RemovePopup(0);
  DiscardPanel(panel);
  if (setPanel > 0) {
    if (choice->probability)
      M4_Wahrscheinlichkeit(setPanel, kProbability, EVENT_COMMIT, data, 0, 0);
    else
      M4_PegelZeitDiagramm(setPanel, kLevelTime, EVENT_COMMIT, data, 0, 0);
  }
  SetWaitCursor(0);
  return 0;
}

void M4FeederPopup_Register(void) {
  const CviCallbackEntry callbacks[] = {CVI_CTRL_CALLBACK(closeabgang)};
  cvi_register_callbacks(callbacks, 1);
}
