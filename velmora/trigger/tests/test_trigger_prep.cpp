// The recorded trigger record through its variable list and the stand-in
// loader: raw blocks built here row by row, expectations from the rows'
// own times, states and closed-form conversions.
#include <cmath>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "commands/online_data.h"
#include "cvi_callbacks.h"
#include "cvi_clock.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/online_scope_file.h"
#include "evaluation/tests/prep_list_fixture.h"
#include "evaluation/tests/trigger_record_fixture.h"
#include "graph/graph_first_plot.h"
#include "shell/progress_text_dialog.h"
#include "shell/tests/shell_fixture.h"
#include "trigger/trigger_prep.h"

using namespace prepfix;

namespace {

class TriggerPrepTest : public TriggerRecordTest {};

}  // namespace

// Row times come from differences between stamps, so the test places steps where a stamp rolls
// over: a 16-bit counter passing 65535, and a GPS fraction passing a full second.
TEST_F(TriggerPrepTest, CounterStepsWrapAndGpsStepsKeepWholeSeconds) {
  sensors({"UL1 a"});
  std::vector<RawRow> rows = steady(4, 1, 0);
  // The step from 65535 to 0 must count as one, which leaves row i at i * 1e-4 s after the first
  // row.
  const uint16_t counters[] = {65534, 65535, 0, 1};
  for (int i = 0; i < 4; i++) rows[i].counter = counters[i];
  variables({1}, block(rows, 1, 1e-4), false, false);
  header(1, "UL1 a b 1.0");
  ASSERT_EQ(prepare(), 0);
  std::vector<double> t = values<double>("Time");
  ASSERT_EQ(t.size(), 4u);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(t[i], i * 1e-4, 1e-12) << i;

  // GPS: 10.9999 s, 11.0001 s, then 1.2 s later.
  std::vector<RawRow> gps = steady(3, 1, 0);
  const double at[] = {10.9999, 11.0001, 12.2001};
  for (int i = 0; i < 3; i++) {
    // The cast cuts off the fraction, so 10.9999 becomes 10 s plus 0.9999 scaled to the full
    // 32-bit range.
    gps[i].seconds = static_cast<uint32_t>(at[i]);
    gps[i].fraction = static_cast<uint32_t>(std::llround((at[i] - gps[i].seconds) * 4294967295.0));
  }
  variables({1}, block(gps, 3), false, false);
  ASSERT_EQ(prepare(), 0);
  t = values<double>("Time");
  ASSERT_EQ(t.size(), 3u);
  // Fractions alone would give -0.9998 here and 0.2 for the next step; the whole seconds make them
  // 0.0002 and 1.2.
  EXPECT_NEAR(t[1] - t[0], 0.0002, 1e-7);
  EXPECT_NEAR(t[2] - t[1], 1.2, 1e-7);
  // The mean is the whole span over its intervals: 0.0002 + 1.2 = 1.2002 s over 2, or 0.6001 s.
  EXPECT_NEAR(TriggerPrep_MeanGpsInterval(), 1.2002 / 2, 1e-7);
  EXPECT_NEAR(values<float>("Sampletime").at(0), 1.2002 / 2, 1e-6);

  // A window preparation keeps the last full one's mean interval.
  window(0.0, 2);
  ASSERT_EQ(prepare(), 0);
  // The window's two rows alone would give 0.0002, so 0.6001 shows that the earlier value was
  // kept.
  EXPECT_NEAR(TriggerPrep_MeanGpsInterval(), 1.2002 / 2, 1e-7);
  EXPECT_EQ(values<double>("Time").size(), 2u);
}

// The window asks for 200 rows from row 900, but the record ends at row 1023, which leaves 1023 -
// 900 + 1 = 124 rows. Digital rows are kept at the window's ends and on both sides of a change.
TEST_F(TriggerPrepTest, AWindowPastTheRecordIsCutAndItsDigitalRowsAreItsOwn) {
  sensors({"UL1 a"});
  std::vector<RawRow> rows = steady(1024, 1, 2);
  // Word 1 (input 3) changes at row 950; word 3 recorded, always 0xFFF.
  for (int i = 0; i < 1024; i++) {
    // 0xF004 sets bit 2, which is input 3, and the four bits above the twelve inputs, which must
    // not show up as inputs.
    rows[i].words[0] = i >= 950 ? 0xF004 : 0x0000;
    rows[i].words[1] = 0x0FFF;
    // Each sample equals its row number, so a value read back names the row it came from.
    rows[i].samples[0] = static_cast<float>(i);
  }
  const double dt = 1.0 / 1024;  // exact in a float
  // The flags {1, 0, 1} record words 1 and 3 only, so the second word stored in a row is word 3.
  // Its inputs are 25 to 36, while those of the absent word 2, 13 to 24, read as 0.
  variables({1}, block(rows, 0, 0, static_cast<float>(dt), {1, 0, 1}), false, true);
  header(1, "UL1 a b 1.0");
  window(900 * dt, 200);  // row 900 on
  ASSERT_EQ(prepare(), 0);
  std::vector<float> u = values<float>("Kanal1");
  ASSERT_EQ(u.size(), 124u);
  EXPECT_EQ(u.front(), 900.0f);
  EXPECT_EQ(u.back(), 1023.0f);
  std::vector<double> t = values<double>("Time");
  ASSERT_EQ(t.size(), 124u);
  // Times count from the start of the record, not from the start of the window.
  EXPECT_NEAR(t.front(), 900 * dt, 1e-12);
  EXPECT_NEAR(t.back(), 1023 * dt, 1e-12);
  std::vector<double> changes = values<double>("DigitalTime");
  std::vector<int16_t> three = values<int16_t>("DIGKanal3");
  // First row, the rows 949 and 950 around the change, last row.
  ASSERT_EQ(three.size(), 4u);
  EXPECT_EQ(three, (std::vector<int16_t>{0, 0, 1, 1}));
  const double expected[] = {900 * dt, 949 * dt, 950 * dt, 1023 * dt};
  for (int c = 0; c < 4; c++) EXPECT_NEAR(changes.at(c), expected[c], 1e-12) << c;
  for (int d = 13; d <= 24; d++) EXPECT_EQ(values<int16_t>(("DIGKanal" + std::to_string(d)).c_str()), (std::vector<int16_t>(4, 0))) << d;
  for (int d = 25; d <= 36; d++) EXPECT_EQ(values<int16_t>(("DIGKanal" + std::to_string(d)).c_str()), (std::vector<int16_t>(4, 1))) << d;

  // A window starting past the record shows nothing.
  window(1100 * dt, 200);
  // An empty window is no error: prepare() still returns 0, and the channel has no values.
  ASSERT_EQ(prepare(), 0);
  EXPECT_EQ(values<float>("Kanal1").size(), 0u);
}

// With no change in 50 rows only rows 0 and 49 remain, so the second time is 49 * 1e-3 s. The
// tolerance is wider than above because 1e-3f is not exact in a float.
TEST_F(TriggerPrepTest, SteadyWordsKeepTheFirstAndLastRows) {
  sensors({"UL1 a"});
  variables({1}, block(steady(50, 1, 1), 0, 0, 1e-3f, {1, 0, 0}), false, true);
  header(1, "UL1 a b 1.0");
  ASSERT_EQ(prepare(), 0);
  EXPECT_EQ(values<int16_t>("DIGKanal1").size(), 2u);
  std::vector<double> changes = values<double>("DigitalTime");
  EXPECT_NEAR(changes.at(1), 49 * 1e-3, 1e-7);
}

// The raw values 300, 0 and -300 act as line-to-line voltages in old files. For system 3, channel
// 1 becomes (300 - (-300)) / 3 = 200, channel 2 (0 - 300) / 3 = -100 and channel 3 (-300 - 0) / 3
// = -100. System 2 gives the same amounts with the opposite sign, and a file dated 20040101 stays
// as recorded.
TEST_F(TriggerPrepTest, OldFilesOfSystemsTwoAndThreeAreConvertedBeforeTwoThousandFour) {
  struct Case {
    int system;
    const char *date;
    float one, two, three;
    bool copies;
  };
  const Case cases[] = {{3, "20031231", 200, -100, -100, true},
                        {2, "20031231", -200, 100, 100, false},
                        {3, "20040101", 300, 0, -300, false}};
  for (const Case &c : cases) {
    messystemflag = c.system;
    sensors({"UL1 a", "UL2 a", "UL3 a"});
    loader().version = c.date;
    std::vector<RawRow> rows = steady(4, 3, 0);
    for (RawRow &r : rows) r.samples = {300, 0, -300};
    variables({1, 2, 3}, block(rows, 0), true, false);
    for (int k = 1; k <= 3; k++) header(k, "UL a b 1.0");
    ASSERT_EQ(prepare(), 0) << c.system << " " << c.date;
    EXPECT_EQ(values<float>("Kanal1").at(0), c.one) << c.system << " " << c.date;
    EXPECT_EQ(values<float>("Kanal2").at(0), c.two) << c.system << " " << c.date;
    EXPECT_EQ(values<float>("Kanal3").at(0), c.three) << c.system << " " << c.date;
    // System 3 keeps the raw values as Kanal9 to Kanal11. Otherwise Kanal9 is the difference of
    // the channels as shown: -200 - 100 = -300 for system 2, and 300 - 0 = 300 for the newer file.
    if (c.copies) {
      EXPECT_EQ(values<float>("Kanal9").at(0), 300.0f);
      EXPECT_EQ(values<float>("Kanal10").at(0), 0.0f);
      EXPECT_EQ(values<float>("Kanal11").at(0), -300.0f);
    } else {
      EXPECT_EQ(values<float>("Kanal9").at(0), c.one - c.two) << c.system;
    }
  }
}

TEST_F(TriggerPrepTest, ChannelNamesScalingAndLineToLineHeaders) {
  sensors({"UL1 a", "UL2 a", "UL3 a", "", "IL1 a"});
  std::vector<RawRow> rows = steady(4, 4, 0);
  // Samples are packed by recorded channel, so the fourth value belongs to channel 5; channel 4
  // has no sensor and takes no place.
  for (RawRow &r : rows) r.samples = {1000, 2000, 3000, 400};
  variables({1, 2, 3, 5}, block(rows, 0), true, false);
  for (int k = 1; k <= 3; k++) header(k, "UL a b 0.5");
  header(5, "IL a b 0.01");
  ASSERT_EQ(prepare(), 0);
  EXPECT_EQ(text(find("Kanal9")).substr(0, 25), "Kanal9 UL1" + std::string(15, ' '));
  EXPECT_EQ(text(find("Kanal10")).substr(0, 10), "Kanal10 UL");
  // Voltages are scaled by their header's gain, 1000 * 0.5 = 500, before the line-to-line
  // difference is taken.
  EXPECT_EQ(values<float>("Kanal1").at(0), 500.0f);
  EXPECT_EQ(values<float>("Kanal9").at(0), -500.0f);  // 500 - 1000
  EXPECT_EQ(values<float>("Kanal5").at(0), 400.0f);   // currents stay raw, scaled by the graph
  const int five = find("Kanal5");
  EXPECT_EQ(buffer_->entries[five].header_kind, 2);
  EXPECT_EQ(std::string(buffer_->entries[five].unit_group), "5  ");
  EXPECT_EQ(buffer_->entries[find("Kanal1")].header_kind, 0);
  // Tables follow; power spectrum 1 offered (UL1 and IL1), 2 and 3 not.
  EXPECT_GE(find("tabelle"), 0);
  EXPECT_GE(find("verkettet"), 0);
  EXPECT_GE(find("Sppow1"), 0);
  EXPECT_LT(find("Sppow2"), 0);
}

// Runs the variable list from the source tree's configuration instead of one composed by
// variables(), so a change to that list which breaks preparation shows up here.
TEST_F(TriggerPrepTest, TheInstalledListPreparesARecordWithLineToLineVoltages) {
  std::ifstream in(pq_joined_path(VELMORA_SOURCE_DIR, "/config/VarListDef/VarList_TRG.csv"));
  std::stringstream list;
  list << in.rdbuf();
  // A missing file would read as empty text, so the test stops here rather than failing later for
  // a less obvious reason.
  ASSERT_FALSE(list.str().empty());
  sensors({"UL1 a", "UL2 a", "UL3 a", "", "IL1 a"});
  std::vector<RawRow> rows = steady(256, 4, 1);
  for (int i = 0; i < 256; i++) {
    rows[i].samples = {1000, 2000, 3000, 400};
    rows[i].counter = static_cast<uint16_t>(i);
  }
  block(rows, 1, 1e-4, 1e-4f, {1, 0, 0});
  writeFile(file("VarListDef/VarList_TRG.csv"), list.str());
  for (int k = 1; k <= 3; k++) header(k, "UL a b 1.0");
  header(5, "IL a b 0.01");
  ASSERT_EQ(prepare(), 0);
  // "Kanal1" is also the start of "Kanal10", so a lookup by prefix alone could mix up the two
  // entries.
  EXPECT_NE(find("Kanal1"), find("Kanal10"));
  EXPECT_EQ(values<float>("Kanal1").size(), 256u);
  EXPECT_EQ(values<float>("Kanal10").at(0), -1000.0f);  // 2000 - 3000
  EXPECT_EQ(values<int16_t>("DIGKanal1").size(), 2u);
  EXPECT_NEAR(values<double>("Time").at(255), 255 * 1e-4, 1e-12);
  EXPECT_GE(find("tabelle"), 0);
  EXPECT_GE(find("Sppow1"), 0);
}

// After each refusal entry_count must be 0: a record that cannot be prepared leaves no partly
// built entries behind.
TEST_F(TriggerPrepTest, ARecordLackingWhatItsChannelsNeedIsRefused) {
  sensors({"UL1 a", "UL2 a"});
  std::vector<RawRow> rows = steady(8, 2, 0);
  const int bytes = block(rows, 0);
  variables({1}, bytes, false, false);  // no Kanal2
  header(1, "UL a b 1.0");
  EXPECT_EQ(prepare(), -1);
  EXPECT_EQ(buffer_->entry_count, 0);

  // Two bytes less make the last of the 8 rows incomplete. The loader's data are cut to the same
  // length, so the list and the data agree with each other but not with the row size.
  variables({1, 2}, bytes - 2, false, false);  // a row short
  loader().variables[{"TrigData_Tmp", 1}].resize(bytes - 2);
  EXPECT_EQ(prepare(), -1);
  EXPECT_EQ(buffer_->entry_count, 0);

  variables({1, 2}, bytes, false, false, {"TrigData_Tmp"});
  EXPECT_EQ(prepare(), -1);
  EXPECT_EQ(buffer_->entry_count, 0);
}

// The header of channel 5 names the probe ZANTO1, which brings in the correction file. With that
// file all zeros the current comes out as 0 instead of the recorded 1000 + i, which shows that the
// correction was applied; the voltage channel keeps its 100.
TEST_F(TriggerPrepTest, AFlexibleProbeChannelIsCorrectedOverTheWholeRecord) {
  sensors({"UL1 a", "", "", "", "IL1 a"});
  writeFile(file("korrvekt.bin"), std::string(262144, '\0'));
  std::vector<RawRow> rows = steady(64, 2, 0);
  for (int i = 0; i < 64; i++) rows[i].samples = {100, static_cast<float>(1000 + i)};
  variables({1, 5}, block(rows, 0, 0, 1e-3f), false, false);
  header(1, "UL a b 1.0");
  header(5, "IL1 a ZANTO1 0.01");
  // At 1 ms per row the window starts at row 10 and takes 20 of the 64 rows.
  window(0.010, 20);
  ASSERT_EQ(prepare(), 0);
  std::vector<float> current = values<float>("Kanal5");
  ASSERT_EQ(current.size(), 20u);
  for (float v : current) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(values<float>("Kanal1").at(0), 100.0f);
}

// The online capture: the oscilloscope panel's toggles name the channels,
// the settings panel their sensors, and the file comes from the writer.
namespace {

// Arguments for the writer script. Empty means that no capture is due; wait_hook clears them after
// a successful run, so the file is written once.
std::string g_pendingFile, g_pendingArgs;
double g_writeAfter = 0.0;
bool g_cancel = false;

// Runs while trigger_prep waits for the capture file and plays the outside world: it presses
// cancel or lets the file appear once enough time has elapsed. Its state lives in globals because
// the hook receives nothing but the elapsed time.
void wait_hook(double elapsed) {
  void *data = nullptr;
  // The cancel button can be reached only while the dialog is open and carries its data, so
  // earlier calls pass over this step.
  if (g_cancel && TrgOnlineTextDialog > 0 &&
      GetPanelAttribute(TrgOnlineTextDialog, ATTR_CALLBACK_DATA, &data) >= 0 && data)
    cvi_input_post(TrgOnlineTextDialog, static_cast<ProgressTextDialogData *>(data)->cancelButton, EVENT_COMMIT, 0, 0);
  if (!g_pendingArgs.empty() && elapsed >= g_writeAfter) {
    std::string command = "python3 " + shell_quote(std::string(EVALUATION_TEST_DIR) + "/trigger_fixtures.py") + " " +
                          g_pendingArgs;
    // A failed assertion returns from the hook only, before the arguments are cleared, so the next
    // call would run the script again.
    ASSERT_EQ(std::system(command.c_str()), 0);
    g_pendingArgs.clear();
  }
}

// Fixture for online captures: channel() fills in the two panels, g_pendingArgs schedules the file
// and capture() runs the preparation that waits for it.
class OnlineTriggerTest : public TriggerPrepTest {
 protected:
  void SetUp() override {
    TriggerPrepTest::SetUp();
    // These globals outlive a test, so they are reset before the hook is installed.
    g_pendingArgs.clear();
    g_writeAfter = 0.0;
    g_cancel = false;
    TriggerPrep_SetOnlineWaitHook(wait_hook);
    panel_ = NewPanel(0, "OSZI", 0, 0, 400, 600);
    settings_ = NewPanel(0, "settings", 0, 0, 400, 600);
    // Controls up to the panel's highest id, 22 (the run-time numbers from 2).
    while (NewCtrl(panel_, CTRL_TOGGLE_BUTTON, "", 10, 10) < 22) {
    }
    // Channel k keeps its sensor in control k + 1, so channel 8 needs control 9.
    while (NewCtrl(settings_, CTRL_STRING, "", 10, 10) < 9) {
    }
    // trigger_prep is handed the settings panel directly, but finds the panel with the toggles
    // through the buffer.
    buffer_->eval_panel = panel_;
  }
  void TearDown() override {
    TriggerPrep_SetOnlineWaitHook(nullptr);
    TriggerPrepTest::TearDown();
  }
  // Channel k (1 .. 8) shown as label with its sensor.
  void channel(int k, const char *label, const char *sensor) {
    // The toggle numbers do not follow the channel order: channel 1 is control 11 and channel 5 is
    // control 3.
    static const int toggle[] = {11, 10, 9, 8, 3, 4, 6, 7};
    SetCtrlAttribute(panel_, toggle[k - 1], ATTR_ON_TEXT, label);
    SetCtrlVal(settings_, k + 1, sensor);
  }
  std::string online() const { return dir_ + "/00000000.rt"; }
  std::string args(int channels, int generation) const {
    return "online " + shell_quote(online()) + " " + std::to_string(channels) + " 1024 " + std::to_string(generation);
  }
  int capture() {
    const uint32_t none[3] = {0, 0, 0};
    return trigger_prep(buffer_.get(), 12, 5.0, 5.0, 0, settings_, none);
  }
  int dimmed(int control) const {
    int d = 0;
    GetCtrlAttribute(panel_, control, ATTR_DIMMED, &d);
    return d;
  }
  int panel_ = 0, settings_ = 0;
};

}  // namespace

// The file holds two channels, which go to channels 1 and 5 in the order of their toggles. Sample
// i is 100 + i in the first and 200 + i in the second, so index 5 gives 105 and 205.
TEST_F(OnlineTriggerTest, ACaptureBuildsItsEntriesInOrderWithAnAbsoluteTimeAxis) {
  connectAs(4, dir_.c_str());
  channel(1, "UL1", "UL1");
  channel(5, "IL1", "IL1");
  g_pendingArgs = args(2, 2);
  ASSERT_EQ(capture(), 0);
  const char *const order[] = {"Time", "DigitalTime", "basetime", "Sampletime", "Kanal1", "Header1",
                               "Header_gain1", "Spect1", "Kanal5", "Header5", "Header_gain5", "Spect5"};
  for (int e = 0; e < 12; e++) EXPECT_EQ(find(order[e]), e) << order[e];
  std::vector<double> t = values<double>("Time");
  ASSERT_EQ(t.size(), 1024u);
  // The start is the whole second plus its 32-bit fraction, here about half a second.
  EXPECT_NEAR(t[0], 1700000000.0 + 2147483648.0 / 4294967295.0, 1e-6);
  EXPECT_NEAR(t[1] - t[0], 1.0 / 6400, 1e-6);  // stamps near 2^31 s keep 0.2 us
  std::vector<float> u = values<float>("Kanal1"), i = values<float>("Kanal5");
  EXPECT_EQ(u.at(5), 105.0f);
  EXPECT_EQ(i.at(5), 205.0f);
  EXPECT_EQ(text(find("Kanal1")).substr(0, 25), "Kanal1 UL1" + std::string(15, ' '));
  EXPECT_GE(find("Sppow1"), 0);
  // Phase 1 has both UL1 and IL1, so its button 14 opens; phase 2 has neither, so 13 stays dimmed.
  EXPECT_EQ(dimmed(14), 0);
  EXPECT_EQ(dimmed(13), 1);
  EXPECT_EQ(values<uint32_t>("basetime"), (std::vector<uint32_t>{1700000000u}));
  EXPECT_EQ(TrgOnlineProgressHandle, 0);
  EXPECT_FALSE(std::ifstream(online()).good()) << "the file is removed";
}

// The file is missing at first and arrives after 0.3 s, so the capture has to go through the
// waiting phase, and the dialog must be gone afterwards.
TEST_F(OnlineTriggerTest, ThreeVoltagesGiveLineToLineEntriesWithTheirCaptions) {
  connectAs(1, dir_.c_str());
  channel(1, "UL1", "UL1");
  channel(2, "UL2", "UL2");
  channel(3, "UL3", "UL3");
  g_pendingArgs = args(3, 1);
  g_writeAfter = 0.3;  // a capture that arrives a while after the first attempt
  ASSERT_EQ(capture(), 0);
  EXPECT_EQ(text(find("Kanal9")), "Kanal9 UL1" + std::string(15, ' ') + "69005 #[V]#1#");
  EXPECT_EQ(text(find("Kanal10")).substr(0, 24), "Kanal10 UL2" + std::string(13, ' '));
  // A first-generation capture has no fraction of its start second.
  EXPECT_EQ(values<double>("Time").at(0), 1700000000.0);
  // Voltages scaled by their gains 0.5 and 1.0 before the difference.
  EXPECT_EQ(values<float>("Kanal9").at(0), 0.5f * 100.0f - 1.0f * 200.0f);
  EXPECT_EQ(TrgOnlineTextDialog, -1);
}

// No writer arguments are set, so the file never appears. The first round must wait at least 30 s
// before it gives up, while the cancelled one must end within a second; both return -5 and mark
// the buffer as released.
TEST_F(OnlineTriggerTest, NoFileOrACancelGiveMinusFiveWithTheControlsDimmed) {
  for (bool cancel : {false, true}) {
    connectAs(1, dir_.c_str());
    channel(1, "UL1", "UL1");
    g_cancel = cancel;
    const double start = Timer();
    EXPECT_EQ(capture(), -5) << cancel;
    const double took = Timer() - start;
    if (cancel) EXPECT_LT(took, 1.0);
    else EXPECT_GE(took, 30.0);
    for (int control : {5, 22, 11, 10, 9, 8, 3, 4, 6, 7}) EXPECT_EQ(dimmed(control), 1) << control;
    EXPECT_EQ(TrgOnlineTextDialog, -1);
    EXPECT_EQ(buffer_->buffers_freed, 1);
    // Opens the controls again, so that the dimming seen in the second round is that round's own
    // work.
    for (int c = 2; c <= 22; c++) SetCtrlAttribute(panel_, c, ATTR_DIMMED, 0);
  }
}
