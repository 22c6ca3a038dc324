// A recorded trigger record is prepared again before a display only when the
// evaluation panel's span, its file type or the record's released mark ask
// for it.
#include <gtest/gtest.h>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/tests/eval_buffer.h"
#include "evaluation/tests/evaluation_panel_fixture.h"
#include "graph/graph_first_plot.h"
#include "trigger/trigaus.h"

namespace {

int g_prepares = 0;
// Stands for trigger_prep: the record becomes current for the kind and span.
int span_prepare(InfoBuffer *buffer, int kind, double begin, double end, int) {
  g_prepares++;
  buffer->file_type_kind = static_cast<int16_t>(kind);
  buffer->span_start = begin;
  buffer->span_end = end;
  buffer->buffers_freed = 0;
  return 0;
}

class TrigActualTest : public EvaluationPanelTest {
 protected:
  void SetUp() override {
    EvaluationPanelTest::SetUp();
    useTags({"TSH", "TRG"});
    TrigAus_ResetForTests();
    TrigAus_SetPreparation(span_prepare);
    reset_online_trg_count_buffer();
    g_prepares = 0;
  }
  void TearDown() override {
    TrigAus_SetPreparation(nullptr);
    TrigAus_ResetForTests();
    EvaluationPanelTest::TearDown();
  }
};

}  // namespace

TEST_F(TrigActualTest, DisplaysPrepareAgainOnlyForANewSpanOrARelease) {
  const int panel = openPanel();
  SetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, 3000000000.0, 3000001000.0);
  SetGraphCursor(panel, kAuswertGraph, 1, 3000000100.0, 50.0);
  SetGraphCursor(panel, kAuswertGraph, 2, 3000000300.0, 50.0);
  ASSERT_GE(SetFileType(7), 0);
  evalfix::BufferPtr buffer = evalfix::new_buffer();
  buffer->file_type_kind = 7;
  buffer->buffers_freed = 1;
  struct Step {
    const char *what;
    double cursor2;  // 0: left where it is
    bool release;
    int (*display)(int, int, int, void *, int, int);
    int prepares;
  } steps[] = {
      {"first waveforms", 0, false, trigxt, 1},
      {"waveforms again, same span", 0, false, trigxt, 1},
      {"spectra, same span", 0, false, trigfft, 1},
      {"cursor moved", 3000000500, false, trigxt, 2},
      {"again after the move", 0, false, trigxt, 2},
      {"data released", 0, true, dig_xt, 3},
      {"phasors, current", 0, false, trigphasor, 3},
  };
  for (const Step &s : steps) {
    if (s.cursor2) SetGraphCursor(panel, kAuswertGraph, 2, s.cursor2, 50.0);
    if (s.release) buffer->buffers_freed = 1;
    EXPECT_EQ(s.display(0, 18, EVENT_COMMIT, buffer.get(), 0, 0), 0) << s.what;
    EXPECT_EQ(s.prepares, g_prepares) << s.what;
  }
  EXPECT_EQ(7, buffer->file_type_kind);
  TrigAus_SetPreparation([](InfoBuffer *, int, double, double, int) { return -1; });
  SetGraphCursor(panel, kAuswertGraph, 2, 3000000700.0, 50.0);
  EXPECT_EQ(trigxt(0, 18, EVENT_COMMIT, buffer.get(), 0, 0), -1) << "a preparation that fails draws nothing";
}

// The program's registration reaches the trigger set panel: the first
// availability pass of a TRG file binds its buttons to the evaluation.
TEST_F(TrigActualTest, TheAvailabilityPassBindsTheTriggerSetPanel) {
  TrigAus_SetPreparation(nullptr);
  TrigAus_Register();
  openPanel();
  ASSERT_GE(SetFileType(7), 0);
  const int set = get_eval_set_handle(7);
  ASSERT_GT(set, 0);
  struct Case {
    int control;
    int (*fn)(int, int, int, void *, int, int);
  };
  for (const Case &c : {Case{5, load_oszipanel}, Case{22, load_digipanel}, Case{14, phase1}, Case{12, phase3},
                        Case{18, trigxt}, Case{20, trigfft}, Case{19, trigphasor}, Case{2, dig_xt}}) {
    void *bound = nullptr;
    GetCtrlAttribute(set, c.control, ATTR_CALLBACK_FUNCTION_POINTER, &bound);
    EXPECT_EQ(bound, reinterpret_cast<void *>(c.fn)) << c.control;
  }
  EXPECT_EQ(oszi_panel, -1) << "the pass refreshes, it opens no choice panel";
  EXPECT_EQ(dig_panel, -1);
}

// Moving the evaluation window's cursor forgets a chosen online trigger
// count: the window reaches the graph's reset through the registration.
TEST_F(TrigActualTest, TheCursorResetsTheChosenOnlineTriggerCount) {
  TrigAus_Register();
  const int panel = openPanel();
  // The count popup as the graph shows it, answered with a count.
  int popup = NewPanel(0, "count", 0, 0, 100, 100);
  int control = 0;
  while (control < kTrgPopupTime) control = NewCtrl(popup, CTRL_NUMERIC, "", 0, 0);
  SetCtrlAttribute(popup, kTrgPopupTime, ATTR_DATA_TYPE, VAL_DOUBLE);
  SetCtrlVal(popup, kTrgPopupTime, 3000000000.0);
  SetCtrlVal(popup, kTrgPopupCount, 4);
  points_ok(popup, 0, EVENT_COMMIT, nullptr, 0, 0);
  int chosen = 0;
  get_online_trg_count_buffer(nullptr, nullptr, &chosen);
  ASSERT_EQ(chosen, 1);
  const int misses = EvalForward_Misses();
  PosCursor(panel, kAuswertGraph, EVENT_VAL_CHANGED, nullptr, 1, 0);
  EXPECT_EQ(EvalForward_Misses(), misses);
  double time = 0;
  int count = 0;
  get_online_trg_count_buffer(&time, &count, &chosen);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(count, -1);
}
