// The graph display's panel services as the shell reaches them: the close
// operations, the window menu, the main window's resize and the graph menu
// call what the program registers; unregistered, the stand-ins answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"
#include "shell/window_menu.h"
#include "shell_fixture.h"

namespace {

const char *const kPanelsFixture = pq_joined_path(SHELL_TEST_DIR, "/panels_fixture.uir");
enum { kGraph = 1 };

// Shared by all the doubles below, one entry per call in call order. SetUp empties it, so a test
// sees only the calls it caused itself.
std::vector<std::string> g_calls;

std::string line(const char *name, int panel, int a, int b) {
  return std::string(name) + " " + std::to_string(panel) + " " + std::to_string(a) + " " + std::to_string(b);
}
// Notes the call before it discards the panel, and discards on EVENT_COMMIT alone. The close test
// relies on both: it reads the record and then expects no GRPANEL in the collection.
int shut_double(int panel, int control, int event, void *, int, int) {
  g_calls.push_back(line("graph_shut", panel, control, event));
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}
int maximise_double(int panel, int maximiseControl, int restoreControl, int mode) {
  g_calls.push_back(line("max", panel, maximiseControl, restoreControl) + " " + std::to_string(mode));
  return 0;
}
// The stringised name becomes the first word of the record, so zeit_abs_rel pressed as control 9
// of panel 5 is noted as "zeit_abs_rel 5 9" and the event number. The record therefore tells which
// service was reached.
#define TOOL_DOUBLE(name)                                                    \
  int name##_double(int panel, int control, int event, void *, int, int) {  \
    g_calls.push_back(line(#name, panel, control, event));                  \
    return 0;                                                                \
  }
TOOL_DOUBLE(zeit_abs_rel)
TOOL_DOUBLE(callbackline)
TOOL_DOUBLE(activplot)
TOOL_DOUBLE(full_size)
TOOL_DOUBLE(printg)
TOOL_DOUBLE(clipboard)
#undef TOOL_DOUBLE

class GraphPanelServicesTest : public ShellTest {
 protected:
  // start.ini is written before the main panel is displayed, so its marker already says that the
  // first run is over. Both type setters get 4.
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
    g_calls.clear();
    SetProgrammType(4);
    Set_ProgrammType(4);
    ASSERT_EQ(DiplayMainPanel(), 0);
  }
  // Starts from the services already registered and swaps single members, so whatever is not named
  // here keeps its value.
  void register_doubles() {
    ShellServices s = ShellServices_Get();
    s.graph_shut = shut_double;
    s.SetWindowToMaxOrNorm = maximise_double;
    s.zeit_abs_rel = zeit_abs_rel_double;
    s.callbackline = callbackline_double;
    s.activplot = activplot_double;
    s.full_size = full_size_double;
    s.printg = printg_double;
    s.clipboard = clipboard_double;
    ShellServices_Register(s);
  }
  int graph() {
    int panel = MyLoadPanel(0, kPanelsFixture, kGraph, 0);
    EXPECT_GT(panel, 0);
    EXPECT_EQ(MyDisplayPanel(panel, 0, 0, 0), 0);
    return panel;
  }
};

TEST_F(GraphPanelServicesTest, CloseAllGraphsCallsTheRegisteredCloseOrTheStandIn) {
  int first = graph();
  CloseAllGraphs(g_MenuHandle, 0, nullptr, 0);
  EXPECT_EQ(Standins_PanelCalls().back(), "graph_shut " + std::to_string(first)) << "unregistered";
  EXPECT_TRUE(g_calls.empty());

  register_doubles();
  int second = graph();
  CloseAllGraphs(g_MenuHandle, 0, nullptr, 0);
  // The whole list is compared: one commit for the second panel, and the first one must not be
  // closed again.
  EXPECT_EQ(g_calls, (std::vector<std::string>{line("graph_shut", second, 0, EVENT_COMMIT)}));
  EXPECT_EQ(PanelCollection_ExistPanel("GRPANEL"), 0);
}

TEST_F(GraphPanelServicesTest, WindowMenuRestoresAMaximisedPanelWithItsStoredButtons) {
  register_doubles();
  int panel = graph();
  PanelCollection_SetAttribute(panel, kPanelAttrMaxState, 2);
  // The two buttons as SetWindowToMaxOrNorm keeps them: maximise in 10, restore in 11.
  PanelCollection_SetAttribute(panel, 10, 21);
  PanelCollection_SetAttribute(panel, 11, 22);
  MenuWindowsMakePanelActive(g_MenuHandle, 0, nullptr, 0);
  // back() on an empty vector is undefined, so the test has to stop here if no call came.
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.back(), line("max", panel, 21, 22) + " 0") << "handed back in the order they were kept";
}

TEST_F(GraphPanelServicesTest, GraphMenuPressesTheRegisteredToolButtons) {
  register_doubles();
  int tools = NewPanel(0, "tools", 0, 0, 100, 400);
  // The highest button in the table below is 21, so the panel needs that many controls.
  for (int control = 1; control <= 21; control++) NewCtrl(tools, CTRL_TOGGLE_BUTTON, "", 0, 0);
  DisplayPanel(tools);
  ShellServices s = ShellServices_Get();
  static int toolPanel = 0;
  // A lambda that captures nothing can be stored as a plain function pointer, so the panel handle
  // reaches it through a static variable. It is assigned apart from its definition because a
  // static is initialised only once.
  toolPanel = tools;
  s.icon_graphpanel = [] { return toolPanel; };
  ShellServices_Register(s);
  const struct {
    int item;
    const char *name;
    int button;
  } cases[] = {{547, "zeit_abs_rel", 9}, {548, "callbackline", 8}, {549, "activplot", 2},
               {550, "full_size", 21},   {551, "printg", 18},       {552, "clipboard", 19}};
  for (const auto &c : cases) {
    cvi_input_menu_pick(g_MenuHandle, c.item);
    cvi_test_run_until_idle();
    ASSERT_FALSE(g_calls.empty()) << c.name;
    EXPECT_EQ(g_calls.back(), line(c.name, tools, c.button, EVENT_COMMIT));
  }
}

}  // namespace
