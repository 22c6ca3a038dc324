// The transient preparation: stored records through the installed variable
// list and the stand-in loader over raw blocks that transient_fixtures.py
// builds; online captures from the file it writes. Expectations follow
// from the rows the writer was given (samples, times, factors).
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/online_data.h"
#include "cvi_callbacks.h"
#include "cvi_clock.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/online_transient_file.h"
#include "evaluation/tests/prep_list_fixture.h"
#include "evaluation/transient_captions.h"
#include "shell/progress_text_dialog.h"
#include "shell/tests/shell_fixture.h"
#include "trigger/transient_prep.h"

using namespace prepfix;

namespace {

const std::string kBlanks10(10, ' ');

class TransientPrepTest : public PrepListTest {
 protected:
  void SetUp() override {
    PrepListTest::SetUp();
    installBuiltMessages();
    loader().records = 1;
    loader().version = "20240101";
    std::ifstream in(pq_joined_path(VELMORA_SOURCE_DIR, "/config/VarListDef/VarList_TN.csv"));
    std::stringstream list;
    list << in.rdbuf();
    list_ = list.str();
    ASSERT_FALSE(list_.empty());
    writeFile(file("VarListDef/VarList_TN.csv"), list_);
    panel_ = NewPanel(0, "TRANS", 0, 0, 400, 600);
    // Controls up to the panel's highest id, 12 (the run-time numbers from 2).
    while (NewCtrl(panel_, CTRL_TOGGLE_BUTTON, "", 10, 10) < 12) {
    }
    buffer_->eval_panel = panel_;
  }
  void python(const std::string &args) {
    const std::string command =
        "python3 " + shell_quote(std::string(EVALUATION_TEST_DIR) + "/transient_fixtures.py") + " " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Sensor texts of channels 1 .. 4 ("" absent).
  void sensors(const std::vector<std::string> &texts) {
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
    for (size_t k = 0; k < texts.size(); k++)
      if (!texts[k].empty()) entries.push_back({"CHSensortype" + std::to_string(k + 1), {texts[k]}});
    definition(entries);
  }
  // Blocks written in one run of the writer: name and the writer's
  // arguments after the path.
  void blocks(const std::vector<std::pair<std::string, std::string>> &made) {
    std::string args;
    for (const auto &b : made) {
      const std::string &w = b.second;
      args += (args.empty() ? "" : " + ") + w.substr(0, w.find(' ')) + " " + shell_quote(file(b.first)) +
              w.substr(w.find(' '));
    }
    python(args);
  }
  // The block the writer made, with its record's parameters.
  void record(const std::string &writerArgs, int points, int gps, double dt = 1e-6, uint32_t base = 5000) {
    blocks({{"block.bin", writerArgs}});
    use("block.bin", points, gps, dt, base);
  }
  void use(const std::string &name, int points, int gps, double dt = 1e-6, uint32_t base = 5000) {
    const std::string path = file(name);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    loader().variables[{"trigdata", 1}] = bytes.str();  // the download's name of the sample rows
    // The loaded block is as long as the record's layout says: the
    // installed list with the block's own size.
    const std::string size = ";3014656;";
    std::string list = list_;
    list.replace(list.find(size), size.size(), ";" + std::to_string(bytes.str().size()) + ";");
    writeFile(file("VarListDef/VarList_TN.csv"), list);
    put<int32_t>("points", 1, {points});
    put<int32_t>("GPSflag", 1, {gps});
    put<double>("Sampletime_Tmp", 1, {dt});
    put<uint32_t>("basetime", 1, {base});
  }
  void header(int k, const std::string &text, float gain = 1.0f) {
    std::vector<char> line(128, '\0');
    std::snprintf(line.data(), line.size(), "%s", text.c_str());
    // The installed list reads them under the download's names, one
    // repetition per channel.
    put<char>("Sensor_Id", k, line);
    put<float>("gain", k, {gain});
  }
  int prepare(int headerOnly = 0) { return transient_prep(buffer_.get(), 8, 100.0, 200.0, headerOnly, 0); }
  template <typename T>
  std::vector<T> values(const char *name) const {
    const int e = find(name);
    if (e < 0) return {};
    const InfoBufferSlot &s = buffer_->entries[e].slots[0];
    const T *p = static_cast<const T *>(s.data);
    return p ? std::vector<T>(p, p + s.count) : std::vector<T>{};
  }
  std::string switchText(int k) const {
    static const int kSwitch[] = {10, 9, 8, 7};
    char text[64] = "";
    GetCtrlAttribute(panel_, kSwitch[k - 1], ATTR_ON_TEXT, text);
    return text;
  }
  int dimmed(int control) const {
    int d = 0;
    GetCtrlAttribute(panel_, control, ATTR_DIMMED, &d);
    return d;
  }
  int panel_ = 0;
  std::string list_;
};

}  // namespace

TEST(TransientCaptions, KeysGiveTheirSectionSixtySixTexts) {
  const struct {
    const char *key;
    int id;
  } cases[] = {{"UL1", 67009}, {"UL2", 67010}, {"UL3", 67011},   {"UMP", 67012},   {"Ump", 67012},
               {"UL1_1", 67013}, {"UL4_1", 67016}, {"IL1", 1499}, {"ul1", 1499}, {"", 1499}};
  for (const auto &c : cases) EXPECT_EQ(transient_beschriftungen(c.key), c.id) << c.key;
  EXPECT_EQ(transient_beschriftungen(nullptr), 1499);
}

TEST_F(TransientPrepTest, FourChannelsGiveSevenChannelEntriesWithScaledDifferences) {
  sensors({"UL1 a", "UL2 a", "UL3 a", "UMP a"});
  record("plain 4 5 1000 -1000 300 7", 5, 0);
  header(1, "UL1 x y 0.1");
  header(2, "UL2 x y 0.1");
  header(3, "UL3 x y 2.0", 0.5f);
  header(4, "UMP x y 1.0");
  ASSERT_EQ(prepare(), 0);
  for (const char *name : {"Kanal1", "Kanal2", "Kanal3", "Kanal4", "DIFF_Kanal1", "DIFF_Kanal2", "DIFF_Kanal3"})
    EXPECT_EQ(values<float>(name).size(), 5u) << name;
  // Channels keep their raw samples: column k holds Bk + row.
  EXPECT_EQ(values<float>("Kanal2"), (std::vector<float>{-1000, -999, -998, -997, -996}));
  EXPECT_EQ(values<float>("Kanal4").at(3), 10.0f);
  // 0.1 * (1000 + r) - 0.1 * (-1000 + r) = 200 in every row.
  for (float v : values<float>("DIFF_Kanal1")) EXPECT_FLOAT_EQ(v, 200.0f);
  // L2-L3: 0.1 * (-1000 + r) - 1.0 * (300 + r); L3-L1: 1.0 * (300 + r) - 0.1 * (1000 + r).
  EXPECT_FLOAT_EQ(values<float>("DIFF_Kanal2").at(2), 0.1f * -998 - 302.0f);
  EXPECT_FLOAT_EQ(values<float>("DIFF_Kanal3").at(4), 304.0f - 0.1f * 1004);
  const std::string diff = text(find("DIFF_Kanal1"));
  EXPECT_EQ(diff.substr(0, 25), "DIFF_Kanal1 UL1" + kBlanks10);
  EXPECT_EQ(text(find("Kanal1")).substr(0, 25), "Kanal1 UL1" + std::string(15, ' '));
  EXPECT_EQ(std::string(buffer_->entries[find("Kanal3")].unit_group), "3  ");
  EXPECT_EQ(std::string(buffer_->entries[find("DIFF_Kanal2")].unit_group), "2  ");
  for (int k = 1; k <= 4; k++) EXPECT_FALSE(switchText(k).empty()) << k;
  for (int control : {7, 8, 9, 10}) EXPECT_EQ(dimmed(control), 0);
  // The raw block and the loaded interval are released; their entries stay.
  EXPECT_GE(find("TransData_Tmp"), 0);
  EXPECT_TRUE(values<char>("TransData_Tmp").empty());
  EXPECT_EQ(values<double>("Sampletime"), (std::vector<double>{1e-6}));

  // A current on channel 1 keeps the list's head; the rest of the line is
  // the list's in both cases.
  sensors({"IL1 a", "UL2 a", "UL3 a", "UMP a"});
  ASSERT_EQ(prepare(), 0);
  const int kept = find("DIFF_Kanal1");
  ASSERT_GE(kept, 0);
  EXPECT_EQ(text(kept).substr(0, 25), "DIFF_Kanal1" + std::string(14, ' '));
  EXPECT_EQ(text(kept).substr(25), diff.substr(25));
}

TEST_F(TransientPrepTest, AnAbsentThirdChannelShiftsTheFourthAndDropsTheDifferences) {
  sensors({"UL1 a", "UL2 a", "", "UMP a"});
  record("plain 3 4 10 20 40", 4, 0);
  ASSERT_EQ(prepare(), 0);
  EXPECT_EQ(switchText(3), "");
  EXPECT_FALSE(switchText(4).empty());
  EXPECT_LT(find("Kanal3"), 0);
  for (const char *name : {"DIFF_Kanal1", "DIFF_Kanal2", "DIFF_Kanal3"}) EXPECT_LT(find(name), 0) << name;
  EXPECT_EQ(values<float>("Kanal4"), (std::vector<float>{40, 41, 42, 43}));
  EXPECT_EQ(values<float>("Kanal2"), (std::vector<float>{20, 21, 22, 23}));
}

TEST_F(TransientPrepTest, TheTimeAxisFollowsVersionTextAndTimeStamps) {
  sensors({"UL1 a"});
  blocks({{"plain", "plain 1 3 0"}, {"stamped", "gps 1 5.9999 6.0001 8.0001"}, {"one", "gps 1 7.5"}});
  // A version text: from 0; none: from the base time.
  for (const std::string version : {"20240101", ""}) {
    loader().version = version;
    use("plain", 3, 0, 0.25, 5000);
    ASSERT_EQ(prepare(), 0) << version;
    const double start = version.empty() ? 5000.0 : 0.0;
    EXPECT_EQ(values<double>("Time"), (std::vector<double>{start, start + 0.25, start + 0.5})) << version;
  }
  loader().version = "20240101";
  // Stamps across a second boundary, then a step of two whole seconds.
  use("stamped", 3, 3, 0.5);
  ASSERT_EQ(prepare(), 0);
  std::vector<double> t = values<double>("Time");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], 0.0);
  EXPECT_NEAR(t[1] - t[0], 0.0002, 1e-7);
  EXPECT_NEAR(t[2] - t[1], 2.0, 1e-7);
  EXPECT_NEAR(values<double>("Sampletime").at(0), 2.0002 / 2, 1e-7);
  EXPECT_EQ(values<float>("Kanal1"), (std::vector<float>{10, 11, 12}));
  // One stamped row keeps the list's interval (no division by zero).
  use("one", 1, 3, 0.5);
  ASSERT_EQ(prepare(), 0);
  EXPECT_EQ(values<double>("Time"), (std::vector<double>{0.0}));
  EXPECT_EQ(values<double>("Sampletime"), (std::vector<double>{0.5}));
}

TEST_F(TransientPrepTest, AShortBlockOrAHeaderOnlyCallGiveMinusOne) {
  sensors({"UL1 a", "UL2 a"});
  // Four rows announced, three written: nothing is read past the block.
  blocks({{"plain", "plain 2 3 1 2"}, {"stamped", "gps 2 1.0 2.0"}});
  use("plain", 4, 0);
  EXPECT_EQ(prepare(), -1);
  EXPECT_EQ(buffer_->entry_count, 0);
  use("stamped", 3, 3);
  EXPECT_EQ(prepare(), -1);
  EXPECT_EQ(buffer_->entry_count, 0);
  // Without a channel and a stamp a row holds no byte: half a billion rows
  // announced over the same block are refused, not counted out.
  sensors({});
  use("plain", 538994029, 0);
  EXPECT_EQ(prepare(), -1);
  EXPECT_EQ(buffer_->entry_count, 0);
  sensors({"UL1 a", "UL2 a"});

  // Header only, no record in the span: every entry, no samples, -1.
  loader().records = 0;
  EXPECT_EQ(prepare(1), -1);
  for (const char *name : {"Time", "Kanal1", "Kanal2", "Sampletime"}) EXPECT_GE(find(name), 0) << name;
  EXPECT_TRUE(values<float>("Kanal1").empty());
  EXPECT_TRUE(values<double>("Time").empty());
  // Without the header-only flag a span without a record builds nothing.
  EXPECT_EQ(prepare(), -1);
  EXPECT_EQ(buffer_->entry_count, 0);
  // A missing list builds nothing either.
  loader().records = 1;
  std::remove(file("VarListDef/VarList_TN.csv").c_str());
  EXPECT_EQ(prepare(), -1);
  EXPECT_EQ(buffer_->entry_count, 0);
}

// The online capture: the transient panel's switches name the channels, the
// settings panel their keys, and the file comes from the writer.
namespace {

std::string g_pendingArgs;
bool g_cancel = false;

void wait_hook(double) {
  void *data = nullptr;
  if (g_cancel && TnOnlineTextDialog > 0 && GetPanelAttribute(TnOnlineTextDialog, ATTR_CALLBACK_DATA, &data) >= 0 &&
      data)
    cvi_input_post(TnOnlineTextDialog, static_cast<ProgressTextDialogData *>(data)->cancelButton, EVENT_COMMIT, 0, 0);
  if (!g_pendingArgs.empty()) {
    const std::string command =
        "python3 " + shell_quote(std::string(EVALUATION_TEST_DIR) + "/transient_fixtures.py") + " " + g_pendingArgs;
    ASSERT_EQ(std::system(command.c_str()), 0);
    g_pendingArgs.clear();
  }
}

class OnlineTransientTest : public TransientPrepTest {
 protected:
  void SetUp() override {
    TransientPrepTest::SetUp();
    g_pendingArgs.clear();
    g_cancel = false;
    TransientPrep_SetOnlineWaitHook(wait_hook);
    settings_ = NewPanel(0, "ONLTRANS", 0, 0, 400, 600);
    while (NewCtrl(settings_, CTRL_STRING, "", 10, 10) < 6) {
    }
  }
  void TearDown() override {
    TransientPrep_SetOnlineWaitHook(nullptr);
    TransientPrepTest::TearDown();
  }
  void channel(int k, const char *label, const char *key) {
    static const int kSwitch[] = {10, 9, 8, 7};
    SetCtrlAttribute(panel_, kSwitch[k - 1], ATTR_ON_TEXT, label);
    SetCtrlVal(settings_, k + 1, key);
  }
  std::string online() const { return dir_ + "/00000002.rt"; }
  std::string args(int generation, int points, int cut, const std::string &keys) const {
    return "online " + shell_quote(online()) + " " + std::to_string(generation) + " " + std::to_string(points) + " " +
           std::to_string(cut) + " " + keys;
  }
  int capture(int headerOnly = 0) { return transient_prep(buffer_.get(), 13, 5.0, 6.0, headerOnly, settings_); }
  long fileSize() const {
    std::ifstream in(online(), std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : -1;
  }
  int settings_ = 0;
};

}  // namespace

TEST_F(OnlineTransientTest, FourChannelsAreReadIntoTheirEntriesInOrder) {
  for (int generation : {2, 1}) {
    connectAs(generation == 2 ? 4 : 1, dir_.c_str());
    const char *keys[] = {"UL1", "UL2", "UL3", "UMP"};
    for (int k = 1; k <= 4; k++) channel(k, keys[k - 1], keys[k - 1]);
    python(args(generation, 1000, 0, "UL1 UL2 UL3 UMP"));
    EXPECT_EQ(fileSize(), generation == 2 ? 8566 : 8564);
    ASSERT_EQ(capture(), 0) << generation;
    const char *const order[] = {"Time",    "basetime", "Sampletime",   "Kanal1",  "Header1",     "Header_gain1",
                                 "Kanal2",  "Header2",  "Header_gain2", "Kanal3",  "Header3",     "Header_gain3",
                                 "Kanal4",  "Header4",  "Header_gain4", "DIFF_Kanal1", "DIFF_Kanal2", "DIFF_Kanal3"};
    for (int e = 0; e < 18; e++) EXPECT_EQ(find(order[e]), e) << order[e];
    EXPECT_EQ(buffer_->entry_count, 18);
    EXPECT_EQ(text(find("DIFF_Kanal1")), "DIFF_Kanal1 UL1" + kBlanks10 + "67005 #[V]#1#");
    EXPECT_EQ(text(find("Kanal4")), "Kanal4 UMP" + std::string(15, ' ') + "67012 #[V]#1#");
    std::vector<float> k3 = values<float>("Kanal3");
    ASSERT_EQ(k3.size(), 1000u);
    EXPECT_EQ(k3[0], 300.0f);
    EXPECT_EQ(k3[999], 1299.0f);
    // Factors 0.5 on both sides: 0.5 * (100 + r) - 0.5 * (200 + r).
    EXPECT_FLOAT_EQ(values<float>("DIFF_Kanal1").at(17), -50.0f);
    EXPECT_FLOAT_EQ(values<float>("DIFF_Kanal3").at(0), 0.5f * 300 - 0.5f * 100);
    std::vector<double> t = values<double>("Time");
    ASSERT_EQ(t.size(), 1000u);
    const double start = 1700000000.0 + (generation == 2 ? 2147483648.0 / 4294967295.0 : 0.0);
    EXPECT_NEAR(t[0], start, 1e-6);
    EXPECT_NEAR(t[999] - t[0], 999e-6, 1e-6);
    EXPECT_EQ(values<double>("Sampletime"), (std::vector<double>{1e-6}));
    EXPECT_EQ(values<uint32_t>("basetime"), (std::vector<uint32_t>{1700000000u}));
    EXPECT_EQ(std::string(static_cast<const char *>(buffer_->entries[find("Header2")].slots[0].data), 14),
              "UL2 x y 0.5" + std::string(3, '\0'));
    EXPECT_EQ(buffer_->buffers_freed, 0);
    EXPECT_EQ(TnOnlineProgressHandle, 0);
    EXPECT_EQ(TnOnlineTextDialog, -1);
  }
}

TEST_F(OnlineTransientTest, ACurrentChannelIsShownInAmperes) {
  connectAs(1, dir_.c_str());
  channel(1, "IL1", "IL1");
  channel(2, "UL2", "UL2");
  python(args(1, 10, 0, "IL1 UL2"));
  ASSERT_EQ(capture(), 0);
  const int e = find("Kanal1");
  EXPECT_EQ(text(e), "Kanal1 IL1" + std::string(15, ' ') + "1499 #[A]#1#");
  EXPECT_EQ(buffer_->entries[e].y_unit, 201);  // CURRENT_OSZI
  EXPECT_EQ(buffer_->entries[find("Kanal2")].y_unit, 101);  // VOLTAGE_OSZI
  EXPECT_LT(find("DIFF_Kanal1"), 0);
  EXPECT_EQ(values<float>("Kanal2").at(9), 209.0f);
}

TEST_F(OnlineTransientTest, AShortFileEndsAtTheTimeLimitAndACancelAtOnce) {
  for (bool cancel : {false, true}) {
    connectAs(1, dir_.c_str());
    for (int k = 1; k <= 4; k++) channel(k, "UL1", "UL1");
    python(args(1, 1000, 10, "UL1 UL1 UL1 UL1"));
    g_cancel = cancel;
    for (int c = 7; c <= 10; c++) SetCtrlAttribute(panel_, c, ATTR_DIMMED, 0);
    const double start = Timer();
    EXPECT_EQ(capture(), -5) << cancel;
    const double took = Timer() - start;
    if (cancel) EXPECT_LT(took, 1.0);
    else EXPECT_GE(took, 30.0);
    for (int control : {7, 8, 9, 10}) EXPECT_EQ(dimmed(control), 1) << control;
    EXPECT_EQ(buffer_->buffers_freed, 1);
    EXPECT_EQ(buffer_->entry_count, 0);
    EXPECT_EQ(TnOnlineTextDialog, -1);
  }
  // A file written during the attempts is read, its closing byte not
  // required.
  g_cancel = false;
  g_pendingArgs = args(1, 1000, 1, "UL1 UL1 UL1 UL1");
  EXPECT_EQ(capture(), 0);
  EXPECT_EQ(values<float>("Kanal4").at(999), 400.0f + 999.0f);
}

TEST_F(OnlineTransientTest, HeaderOnlyBuildsTheEntriesWithoutReading) {
  connectAs(1, dir_.c_str());
  channel(1, "UL1", "UL1");
  EXPECT_EQ(capture(1), -1);
  EXPECT_EQ(find("Kanal1"), 3);
  EXPECT_TRUE(values<float>("Kanal1").empty());
  EXPECT_TRUE(values<uint32_t>("basetime").empty());
  EXPECT_EQ(std::string(buffer_->file_version), "OnLine");
}
