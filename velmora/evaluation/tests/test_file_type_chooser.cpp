// The file-type chooser of the transfer panel: kinds from the configured
// tags, the rows and the time graph laid out from the template button, the
// time spans of an index drawn per side, and closing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_graph_model.h"
#include "cvi_userint.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/index_dat.h"
#include "shell/cfg.h"
#include "shell/tests/shell_fixture.h"

namespace {

const int kTransferPanel = 4, kGraph = 18, kTemplate = 19;

// The transfer binds the panel's callbacks; the chooser alone needs only names.
int no_ctrl(int, int, int, void *, int, int) { return 0; }
int no_panel(int, int, void *, int, int) { return 0; }
void bind_panel_names(void) {
  static const char *const kControls[] = {"trans_sett_diff", "Transfer_zoom_in", "Transfer_zoom_out",
                                          "Transfer_view_all", "Transfer_ButtonsON", "Transfer_ButtonsOFF",
                                          "Transfer_Pan_Close", "tran_conv_time", "Clear_File_Buttons",
                                          "data_copy", "getsize", "TransferPosCursor", "Transfer_TimeMax"};
  for (const char *name : kControls) {
    CviCallbackEntry entry{name, no_ctrl, nullptr, nullptr, nullptr};
    cvi_register_callbacks(&entry, 1);
  }
  CviCallbackEntry panel{"transfer_panel", nullptr, no_panel, nullptr, nullptr};
  cvi_register_callbacks(&panel, 1);
}

class ChooserTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    bind_panel_names();
  }
  void TearDown() override {
    if (panel_ > 0) CloseFileTypeChoose(panel_);
    FileTypenDeInitialisieren();
    ShellTest::TearDown();
  }
  // A type configuration whose file types carry these tags.
  void useTags(const std::vector<std::string> &tags) {
    std::string text = "NrOfFiletypes\n" + std::to_string(tags.size()) + "\n";
    for (size_t i = 0; i < tags.size(); i++)
      text += "Filetype" + std::to_string(i + 1) + "\n" + tags[i] + " I" + tags[i].substr(0, 2) + " K31CX2\n";
    writeFile(file("Test.cfg"), text);
    ASSERT_EQ(FileTypenInitialisieren("Test.cfg"), 0);
  }
  int open(int count) {
    panel_ = CreateFileTypeChoose("FileTyp_.uir", kTransferPanel, kGraph, kTemplate, "", 0, count, "Filetype");
    return panel_;
  }
  cvi::GraphState *graph() {
    cvi::Ctrl *c = nullptr;
    cvi::GraphState *g = nullptr;
    return cvi::lookup_graph(panel_, kGraph, &c, &g) < 0 ? nullptr : g;
  }
  int attr(int control, int attribute) {
    int value = 0;
    GetCtrlAttribute(panel_, control, attribute, &value);
    return value;
  }
  int panel_ = 0;
};

// An index slot of a kind holding groups that span [begin, end] each.
IndexDatKind *slot_with(const std::vector<std::pair<unsigned, unsigned>> &spans) {
  auto *slot = static_cast<IndexDatKind *>(std::calloc(1, sizeof(IndexDatKind)));
  slot->entries = static_cast<IndexDatEntry *>(std::calloc(spans.size() + 1, sizeof(IndexDatEntry)));
  for (size_t i = 0; i < spans.size(); i++) {
    slot->entries[i].group = static_cast<int>(i + 1);
    slot->entries[i].begin = spans[i].first;
    slot->entries[i].end = spans[i].second;
    slot->entries[i].length = 100;
  }
  slot->entries[spans.size()].group = -1;
  return slot;
}

// An index of slot_with slots, emptied when the test ends however it ends.
struct OwnedIndex : IndexDat {
  OwnedIndex() : IndexDat{} {}
  ~OwnedIndex() { free_index_dat(this); }
};

std::vector<const cvi::Plot *> plots_at(const cvi::GraphState *g, double height) {
  std::vector<const cvi::Plot *> found;
  for (const cvi::Plot &p : g->plots)
    if (p.y.size() == 2 && p.y[0] == height && p.y[1] == height) found.push_back(&p);
  return found;
}

TEST_F(ChooserTest, TagsGiveKindsAndTheRowsFollowTheTemplate) {
  useTags({"TSH", "TS", "TNX", "RT4"});
  ASSERT_GT(open(4), 0);  // the panel file's template button is 20 pixels high
  FileTypeChoose *chooser = FileTypeChooser_Current();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(Filetype_name, chooser->tags);
  const int kinds[] = {3, 0, 8, 17};
  int top = attr(kTemplate, ATTR_TOP);
  for (int row = 0; row < 4; row++) {
    int button = chooser->rowButtons[row];
    EXPECT_EQ(chooser->rowKinds[row], kinds[row]) << row;
    EXPECT_EQ(GetInt_FileTye(panel_, button), kinds[row]) << row;
    EXPECT_EQ(attr(button, ATTR_TOP), top + 22 * row) << row;
  }
  EXPECT_EQ(chooser->rowButtons[0], kTemplate);
  EXPECT_STREQ(chooser->tags[3], "TSH");
  EXPECT_STREQ(chooser->extensions[8], "ITN");
  // The plot area, not the control with its time labels, spans the rows.
  EXPECT_EQ(attr(kGraph, ATTR_PLOT_AREA_HEIGHT), 4 * 22);
  cvi::GraphState *g = graph();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->axes[VAL_LEFT_YAXIS].mode, VAL_MANUAL);
  EXPECT_EQ(g->axes[VAL_LEFT_YAXIS].min, 0.0);
  EXPECT_EQ(g->axes[VAL_LEFT_YAXIS].max, 400.0);
  EXPECT_EQ(g->axes[VAL_XAXIS].mode, VAL_AUTOSCALE);
  EXPECT_EQ(getActualFileType(), 17);  // the last row built
}

TEST_F(ChooserTest, ASingleFileTypeHidesItsButtonUnlessItIsTheOnlineFeederLogger) {
  struct Case {
    const char *tag;
    int visible, graphLeft;
  };
  const Case cases[] = {{"EN", 0, 4}, {"RT4", 1, -1}};
  for (const Case &c : cases) {
    useTags({c.tag});
    ASSERT_GT(open(1), 0);
    EXPECT_EQ(attr(kTemplate, ATTR_VISIBLE), c.visible) << c.tag;
    if (c.graphLeft >= 0) {
      EXPECT_EQ(attr(kGraph, ATTR_LEFT), c.graphLeft);
      EXPECT_EQ(attr(kGraph, ATTR_LEFT) + attr(kGraph, ATTR_WIDTH), 120 + 630);  // right edge stays
      int on = 0;
      GetCtrlVal(panel_, kTemplate, &on);
      EXPECT_EQ(on, 1);
    }
    CloseFileTypeChoose(panel_);
    panel_ = 0;
    FileTypenDeInitialisieren();
  }
}

// The rows' bands go down in the order of their buttons, each beside its
// own button down to the last of ten rows (a plot area shorter than the
// button column lets the lower bands drift up past their buttons), and the
// band heights show no numbers: a span beside a button belongs to its file
// type.
TEST_F(ChooserTest, EachRowsBandLiesBesideItsButton) {
  const std::vector<std::string> tags = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN", "RND"};
  useTags(tags);
  const int rows = static_cast<int>(tags.size());
  ASSERT_GT(open(rows), 0);
  OwnedIndex source;
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) source.kind[kind] = slot_with({{1000000, 1000600}});
  ASSERT_EQ(UpdateAllFileTypePanelPlots(panel_, kGraph, &source, 0, 0xFF0000, 50), 0);
  EXPECT_EQ(attr(kGraph, ATTR_YLABEL_VISIBLE), 0);
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  ASSERT_GE(cvi::lookup_graph(panel_, kGraph, &c, &g), 0);
  void *data = nullptr;
  GetPanelAttribute(panel_, ATTR_CALLBACK_DATA, &data);
  const FileTypeChoose *chooser = static_cast<const FileTypeChoose *>(data);
  ASSERT_NE(chooser, nullptr);
  for (int row = 0; row < rows; row++) {
    const std::vector<const cvi::Plot *> band = plots_at(g, 50.0 + 100 * row);
    ASSERT_EQ(band.size(), 1u) << row;
    const double at = attr(kGraph, ATTR_TOP) + cvi::value_to_pixel(*c, VAL_LEFT_YAXIS, band[0]->y[0]);
    const int button = chooser->rowButtons[row];
    const double middle = attr(button, ATTR_TOP) + attr(button, ATTR_HEIGHT) / 2.0;
    EXPECT_NEAR(at, middle, 2.0) << "the band of row " << row << " (" << tags[row] << ")";
  }
}

TEST_F(ChooserTest, SpansAreDrawnPerRowAndSideAndARedrawReplacesOnlyItsSide) {
  useTags({"EN", "MW", "TN"});
  ASSERT_GT(open(3), 0);
  IndexDat source{}, target{};
  source.kind[8] = slot_with({{1000000, 1000600}, {1000600, 1001200}});
  target.kind[8] = slot_with({{1000000, 1000600}});
  target.kind[4] = slot_with({{1000000, 1000600}});  // CUT has no row: neither drawn nor touched

  ASSERT_EQ(UpdateOneFileTypePanelPlots(panel_, kGraph, 8, &source, 0, 0x808080, 30), 0);
  cvi::GraphState *g = graph();
  auto source_spans = plots_at(g, 230.0);
  ASSERT_EQ(source_spans.size(), 2u);
  EXPECT_EQ(source_spans[0]->traceStyle, VAL_FAT_LINE);
  EXPECT_EQ(source_spans[0]->pointStyle, VAL_NO_POINT);
  EXPECT_EQ(source_spans[0]->color, 0x808080);

  ASSERT_EQ(UpdateAllFileTypePanelPlots(panel_, kGraph, &target, 1, 0x0000FF, 60), 0);
  ASSERT_EQ(UpdateAllFileTypePanelPlots(panel_, kGraph, &target, 1, 0x0000FF, 60), 0);
  EXPECT_EQ(plots_at(g, 260.0).size(), 1u);  // target side replaced, not doubled
  EXPECT_EQ(plots_at(g, 230.0).size(), 2u);  // source side left alone
  ASSERT_EQ(UpdateAllFileTypePanelPlots(panel_, kGraph, &source, 0, 0xFF0000, 30), 0);
  auto red = plots_at(g, 230.0);
  ASSERT_EQ(red.size(), 2u);
  EXPECT_EQ(red[0]->color, 0xFF0000);
  EXPECT_EQ(g->plots.size(), 3u);
  EXPECT_EQ(UpdateAllFileTypePanelPlots(panel_, kGraph, &source, 2, 0, 0), -1);

  // The chooser owns the indexes it holds; closing frees them and its plot lists.
  FileTypeChoose *chooser = FileTypeChooser_Current();
  chooser->sourceIndex = static_cast<IndexDat *>(std::calloc(1, sizeof(IndexDat)));
  *chooser->sourceIndex = source;
  chooser->targetIndex = static_cast<IndexDat *>(std::calloc(1, sizeof(IndexDat)));
  *chooser->targetIndex = target;
  EXPECT_EQ(CloseFileTypeChoose(panel_), 0);
  panel_ = 0;
  EXPECT_EQ(FileTypeChooser_Current(), nullptr);
  EXPECT_EQ(Filetype_name, nullptr);
}

TEST_F(ChooserTest, RegisteringTheCurrentChooserAgainSaysSo) {
  useTags({"EN", "MW"});
  ASSERT_GT(open(2), 0);
  int first = panel_;
  int second = CreateFileTypeChoose("FileTyp_.uir", kTransferPanel, kGraph, kTemplate, "", 0, 2, "Filetype");
  EXPECT_EQ(Registered_FileTypeHandle(second), -1);
  EXPECT_EQ(Registered_FileTypeHandle(first), 0);
  EXPECT_EQ(getActualFileType(), 6);
  CloseFileTypeChoose(second);
}

}  // namespace
