// The tool panel's print and full-size buttons on the active graph panel:
// printing goes through the program's print dialog into a PDF that carries
// the graph's captions, and the full-size view gives the graph the panel's
// width without the caption fields and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_redraw.h"
#include "graph_control_fixture.h"
#include "shell/main_window.h"
#include "shell/printlst.h"

namespace {

const int kPhasorPlane = 101;

class PanelOutputTest : public GraphControlTest {
 protected:
  void SetUp() override {
    GraphControlTest::SetUp();
    ASSERT_EQ(DiplayMainPanel(), 0);
    setenv("PQ_PRINTER_PROFILE", pq_joined_path(SHELL_TEST_DIR, "/print/printers.ini"), 1);
    printDir_ = file("print");
    cvi_set_print_dir(printDir_.c_str());
    SetPrintAttribute(ATTR_PRINTER_NAME, "PDF");
  }
  void TearDown() override {
    unsetenv("PQ_PRINTER_PROFILE");
    cvi_set_print_dir(nullptr);
    GraphControlTest::TearDown();
    MainWindow_ResetForTests();
  }
  // A diagram shown on a new panel, drawn and made the active graph. A
  // phasor plane gets what every phasor source gives it: a curve of four
  // values (the rotation and the reference time follow the pointer).
  int active(int graphKind = 1) {
    graph_datastruct *d = graphKind == kPhasorPlane ? curve_diagram({0, 0, 0, 230}, {0, 0, 0, 0.5}, 1, 0, 9)
                                                    : curve_diagram({0, 600, 1200}, {1, 2, 3}, 3, 0);
    int panel = show(d, 0, "U L1", graphKind);
    if (panel < 0) panel = -panel;
    if (panel > 0) {
      DatenInGraphEintragen(panel, kGrGraph, record(panel));
      ActivateGraphPanel(panel);
    }
    return panel;
  }
  static int tools() { return graph_state.icon_graphpanel[0]; }
  static int attr(int panel, int control, int attribute) {
    int v = -1;
    GetCtrlAttribute(panel, control, attribute, &v);
    return v;
  }
  int printed() const {
    int n = 0;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(printDir_, ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  std::string printDir_;
};

TEST_F(PanelOutputTest, PrintOpensTheDialogAndPrintsTheGraphWithItsCaptions) {
  const int panel = active();
  ASSERT_GT(panel, 0);
  ASSERT_GT(tools(), 0);
  cvi_input_commit(tools(), kToolPrint);
  cvi_test_run_until_idle();
  const int dialog = cvi_test_find_panel("PRINTDLG");
  ASSERT_GT(dialog, 0) << "the print dialog is open";
  EXPECT_EQ(printed(), 0) << "nothing printed before the dialog's print button";
  cvi_input_commit(dialog, kPrintDlgPrint);
  cvi_test_run_until_idle();
  ASSERT_EQ(printed(), 1);
  const std::string pdf = printDir_ + "/print-0001.pdf", text = file("print.txt");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()), 0);
  const std::string words = readFile(text);
  EXPECT_NE(words.find("U [V]"), std::string::npos) << words;
}

TEST_F(PanelOutputTest, PrintWithoutAnActiveGraphDoesNothing) {
  const int panel = active();
  ASSERT_GT(panel, 0);
  const int toolPanel = tools();
  graph_shut(panel, 0, EVENT_COMMIT, nullptr, 0, 0);
  cvi_test_run_until_idle();
  // The tool button's callback, as a menu or key would reach it.
  cvi_input_commit(toolPanel, kToolPrint);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("PRINTDLG"), 0);
  EXPECT_EQ(printed(), 0);
}

TEST_F(PanelOutputTest, FullSizeWidensTheGraphAndBringsTheCaptionFieldsBack) {
  const int panel = active();
  ASSERT_GT(panel, 0);
  int width = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &width);

  cvi_input_set_and_commit(tools(), kToolFullSize, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(attr(panel, kGrGraph, ATTR_LEFT), 8);
  EXPECT_EQ(attr(panel, kGrGraph, ATTR_WIDTH), width - 16);
  for (int field : kCaptionFields) EXPECT_EQ(attr(panel, field, ATTR_VISIBLE), 0) << field;

  cvi_input_set_and_commit(tools(), kToolFullSize, 0);
  cvi_test_run_until_idle();
  // Back right of the caption column, to the panel's right margin.
  const int captionRight = attr(panel, kCaptionFields[0], ATTR_LEFT) + attr(panel, kCaptionFields[0], ATTR_WIDTH);
  EXPECT_EQ(attr(panel, kGrGraph, ATTR_LEFT), captionRight + 8);
  EXPECT_EQ(attr(panel, kGrGraph, ATTR_LEFT) + attr(panel, kGrGraph, ATTR_WIDTH), width - 8);
  for (int field : kCaptionFields) EXPECT_EQ(attr(panel, field, ATTR_VISIBLE), 1) << field;
}

TEST_F(PanelOutputTest, APhasorPlaneStaysSquareInFullSizeAndBack) {
  const int panel = active(kPhasorPlane);
  ASSERT_GT(panel, 0);
  const auto square = [&] {
    return attr(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH) == attr(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT);
  };
  cvi_input_set_and_commit(tools(), kToolFullSize, 1);
  cvi_test_run_until_idle();
  EXPECT_TRUE(square()) << "full size";
  cvi_input_set_and_commit(tools(), kToolFullSize, 0);
  cvi_test_run_until_idle();
  EXPECT_TRUE(square()) << "back";
}

}  // namespace
