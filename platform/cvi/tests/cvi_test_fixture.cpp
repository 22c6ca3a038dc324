/*
 * Callbacks here append their arguments to one global list, which a test reads to see what was
 * delivered, in what order and with which values.
 */
#include "cvi_test_fixture.h"

std::vector<Seen> g_seen;

static int record_ctrl(const char *who, int panel, int control, int event, void *data, int d1, int d2) {
  g_seen.push_back({who, panel, control, event, data, d1, d2});
  return 0;
}

static int OkCb(int p, int c, int e, void *d, int d1, int d2) { return record_ctrl("OkCb", p, c, e, d, d1, d2); }
static int FieldCb(int p, int c, int e, void *d, int d1, int d2) { return record_ctrl("FieldCb", p, c, e, d, d1, d2); }
static int TimerCb(int p, int c, int e, void *d, int d1, int d2) { return record_ctrl("TimerCb", p, c, e, d, d1, d2); }
// A panel event has no control, so 0 is recorded in that field.
static int EveryPanelCb(int p, int e, void *d, int d1, int d2) { return record_ctrl("EveryPanelCb", p, 0, e, d, d1, d2); }
static void MenuCb(int bar, int item, void *d, int panel) {
  // Menu callbacks carry no event: the item is stored as control and the menu bar as event.
  g_seen.push_back({"MenuCb", panel, item, bar, d, 0, 0});
}

void UiTest::SetUp() {
  cvi_test_reset();
  cvi_clear_callbacks();
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(OkCb), CVI_CTRL_CALLBACK(FieldCb), CVI_CTRL_CALLBACK(TimerCb),
      CVI_PANEL_CALLBACK(EveryPanelCb), CVI_MENU_CALLBACK(MenuCb),
  };
  cvi_register_callbacks(table, sizeof table / sizeof table[0]);
  cvi_set_panel_file_dir(CVI_TEST_DATA);
  // Cleared last, so nothing recorded during the setup above reaches the test.
  g_seen.clear();
}

int UiTest::loadEvery() { return LoadPanel(0, "every.uir", 1); }
