// The online event list from online event files written by online_events.py
// (Python struct) and GETEVENTS replies given to the mailbox stand-in: the
// two record layouts, the digital-input banks, running and very short
// events, the refusals, and the reply's globals kept when a refresh fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_timebase.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/eig_prep.h"
#include "evaluation/evaluation_forward.h"
#include "event_list_fixture.h"
#include "shell/messages.h"
#include "shell/tests/service_doubles.h"
#include "shell/vlm695.h"

namespace {

// Added to the times in the event file: an event beginning at 100 is expected at 1000000100 in the
// buffer's span.
constexpr int kOffset = 1000000000;
// Handle that dig_handle reports as the digital-input display; 0 while a test has not called
// useBanks.
int g_digitalPanel = 0;

int online_unc(int, const char *) { return kOffset; }
int dig_handle(int) { return g_digitalPanel; }

// The text must not be longer than the width, because the unsigned difference would wrap to a huge
// count.
std::string space_padded(const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); }

// A reply of a second-generation recorder: head line, measuring system at 39.
std::string reply(int system, const std::string &tail = "") {
  // The head line has 27 characters, so 12 blanks follow and the system digit stands at offset 39.
  // The tail starts on the next line and carries the digital-input part, if any.
  return space_padded("OK 5000 2024 3 12 72 10 0 0", 39) + std::to_string(system) + "\r\n" + tail;
}

// Runs eig_prep against a recorder made of three pieces: a share directory holding the event file,
// a mailbox reply, and two forwarded functions for the time offset and the digital-input display.
// The connected device kind decides the record size, so connectAs and the size given to
// writeEvents have to agree: 28 bytes for kind 4, 24 for kinds 1 and 3.
class OnlineEventListTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    std::filesystem::create_directories(file("rec"));
    WriteAppIniFile("Shares", "EVREC", file("rec").c_str(), 0);
    connectAs(4, "\\\\EVREC");
    // Static, so the rows outlive SetUp and are still there when eig_prep looks the functions up
    // by name.
    static const EvalForwardRow rows[] = {
        {0, "get_online_UNC", nullptr, nullptr, nullptr, nullptr, online_unc, nullptr},
        {0, "get_dig_handle", nullptr, nullptr, dig_handle, nullptr, nullptr, nullptr},
    };
    EvalForward_Register(rows, 2);
    g_digitalPanel = 0;
    messystemflag = 0;
    // Measuring system 2 is the default; a test that needs another system or digital-input lines
    // sets its own reply before calling eig_prep.
    Standins_SetMailboxReply(reply(2).c_str());
  }
  void TearDown() override {
    if (g_digitalPanel > 0) DiscardPanel(g_digitalPanel);
    g_digitalPanel = 0;
    Standins_SetMailboxReply("");
    messystemflag = 0;
    EventListTest::TearDown();
  }
  // Each record is one quoted argument in the form rec builds. With no records the script still
  // writes a file, an empty one. The assertion ends only this helper, so a failed script is
  // reported while the calling test goes on.
  void writeEvents(int size, const std::vector<std::string> &records) {
    std::string line = "python3 '" + std::string(EVALUATION_TEST_DIR) + "/online_events.py' '" +
                       file("rec/00000001.rt") + "' " + std::to_string(size);
    for (const std::string &r : records) line += " '" + r + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
  // The online digital-input display: bank b in use when column 3 of row b is not 0.
  void useBanks(int bank1, int bank2, int bank3) {
    g_digitalPanel = NewPanel(0, "dig", 0, 0, 200, 300);
    const int table = NewCtrl(g_digitalPanel, CTRL_TABLE, "", 0, 0);
    // The table is the first control on a fresh panel and so has id 2; the assertion guards that,
    // since the display is found by fixed ids.
    ASSERT_EQ(table, 2);
    InsertTableColumns(g_digitalPanel, table, -1, 3, VAL_CELL_NUMERIC);
    InsertTableRows(g_digitalPanel, table, -1, 39, VAL_CELL_NUMERIC);
    const int flags[3] = {bank1, bank2, bank3};
    // MakePoint takes the column first, then the row, both counted from 1: bank 2 is the cell in
    // column 3, row 2.
    for (int b = 0; b < 3; b++) SetTableCellVal(g_digitalPanel, table, MakePoint(3, b + 1), flags[b]);
  }
  // The entry must exist and the slot must hold doubles. Neither is checked, and an unknown name
  // would index with -1.
  double slot_double(const std::string &name, int slot, int i) const {
    return static_cast<const double *>(buffer_->entries[entry(name)].slots[slot].data)[i];
  }
};

// Joins the fields in the order online_events.py expects. The end is text because "-" stands for
// an event that is still running. For example rec(100, 0, 'U', 1, "101", 0, 0, "200.5") gives
// "100,0,85,1,101,0,0,200.5".
std::string rec(unsigned begin, unsigned beginFraction, int kind, int channel, const std::string &end,
                unsigned endFraction, unsigned status, const std::string &value) {
  return std::to_string(begin) + "," + std::to_string(beginFraction) + "," + std::to_string(kind) + "," +
         std::to_string(channel) + "," + end + "," + std::to_string(endFraction) + "," + std::to_string(status) + "," +
         value;
}

TEST_F(OnlineEventListTest, TenRecordsOfASecondGenerationFileAreTenEvents) {
  std::vector<std::string> records;
  for (int i = 0; i < 10; i++) records.push_back(rec(100 + i, 0, 'U', 1, std::to_string(101 + i), 0, 0, "200.5"));
  writeEvents(28, records);
  online_event_record *read = nullptr;
  int n = 0;
  // With -1 for all three banks no bank block is expected in the file, so all ten records count as
  // events. The array then belongs to the caller, who frees it.
  ASSERT_EQ(getereigdata(&read, &n, -1, -1, -1), 0);
  EXPECT_EQ(n, 10);
  std::free(read);

  ASSERT_EQ(eig_prep(buffer_, 0, 0), 0);
  EXPECT_EQ(buffer_->file_type_kind, 15);
  EXPECT_EQ(count("event_ID_U "), 10);
  EXPECT_EQ(messystemflag, 2);
  EXPECT_EQ(ereig_MeasPeriodStart, kOffset);
  EXPECT_EQ(buffer_->entry_count, 74);  // no digital-input kind without a device of kind 3
  // The first entry reports the record count but has no array, so its data must not be read.
  EXPECT_EQ(buffer_->entries[0].slots[0].count, 10);
  EXPECT_EQ(buffer_->entries[0].slots[0].data, nullptr);
  EXPECT_STREQ(buffer_->entries[4].text, ("event_ID_U" + std::string(15, ' ') + "25003#[V]1[]2[]3[V]4[V]5[]6#1#").c_str());
  EXPECT_EQ(rows()[0], space_padded(LRST(24.004f), 29) + " 10");
  EXPECT_DOUBLE_EQ(buffer_->span_start, kOffset + 100.0);
  // The earliest begin is 100 and the latest end is 110, from the tenth record (109 to 110), each
  // moved by kOffset.
  EXPECT_DOUBLE_EQ(buffer_->span_end, kOffset + 110.0);
  EXPECT_FLOAT_EQ(static_cast<float *>(buffer_->entries[4].slots[0].data)[3], 200.5f);
}

TEST_F(OnlineEventListTest, TheBankBlockFollowsTheEventsWhenDigitalInputsAreConfigured) {
  connectAs(1, "\\\\EVREC");  // 24-byte records
  std::vector<std::string> records;
  // 48 records: 12 events, then three banks of 12. The begin time equals the position in the file,
  // so it shows below which records were taken.
  for (int i = 0; i < 48; i++) records.push_back(rec(i, 0, i < 12 ? 'E' : 99, i % 12, std::to_string(i + 1), 0, 0, "1"));
  writeEvents(24, records);
  online_event_record *read = nullptr;
  int n = 0;
  // A bank flag of 0 leaves that bank's 12 records out but still steps over them: 12 events, bank
  // 1 and bank 3 make 36, and index 24 holds file record 36.
  ASSERT_EQ(getereigdata(&read, &n, 4095, 0, 4095), 0);
  ASSERT_EQ(n, 36);
  EXPECT_EQ(read[11].begin, 11u);
  EXPECT_EQ(read[12].begin, 12u);  // bank 1
  EXPECT_EQ(read[24].begin, 36u);  // bank 3 after the unused bank 2
  EXPECT_EQ(read[35].begin, 47u);
  // The 24-byte layout has no status word, so the reader supplies 0.
  EXPECT_EQ(read[0].status, 0u);
  std::free(read);

  // Through the reply: the banks from the online digital-input display.
  useBanks(1, 0, 1);
  Standins_SetMailboxReply(reply(0, "DIConfig\r\n").c_str());
  ASSERT_EQ(eig_prep(buffer_, 0, 0), 0);
  EXPECT_EQ(count("event_ID_E "), 12);
}

TEST_F(OnlineEventListTest, AFileTooShortForTheBankBlockFailsTheRead) {
  std::vector<std::string> records(20, rec(1, 0, 'U', 1, "2", 0, 0, "1"));
  // 20 records are fewer than the 36 the three banks take up, so there is no room for the block.
  // The count starts at 7 to show that the failed read sets it to 0.
  writeEvents(28, records);
  online_event_record *read = nullptr;
  int n = 7;
  EXPECT_EQ(getereigdata(&read, &n, 4095, 4095, 4095), -1);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(n, 0);
}

TEST_F(OnlineEventListTest, ValuesRunningAndShortEvents) {
  connectAs(3, "\\\\EVREC");  // a device of kind 3 lists the digital inputs; 24-byte records
  // Covers one finished digital event (99), a running and a finished U event, a running V event,
  // and an E event whose begin and end agree down to the fraction.
  writeEvents(24, {rec(100, 0, 99, 3, "101", 0, 0, "5"), rec(200, 0, 'U', 1, "-", 0, 0, "100"),
                   rec(210, 0, 'U', 1, "212", 0, 0, "110"), rec(300, 0, 'V', 1, "-", 0, 0, "90"),
                   rec(150, 7, 'E', 2, "150", 7, 0, "250")});
  ASSERT_EQ(eig_prep(buffer_, 0, 0), 0);
  EXPECT_EQ(buffer_->entry_count, 75);
  EXPECT_FLOAT_EQ(static_cast<float *>(buffer_->entries[entry("event_ID_D ")].slots[0].data)[0], 5.0f);
  // The running U event: duration -1, begin 0, out of the U row and the span.
  EXPECT_EQ(count("event_ID_U "), 2);
  EXPECT_DOUBLE_EQ(slot_double("event_ID_U ", 1, 0), -1.0);
  EXPECT_DOUBLE_EQ(slot_double("event_ID_U ", 2, 0), 0.0);
  EXPECT_DOUBLE_EQ(slot_double("event_ID_U ", 1, 1), 2.0);
  const auto labels = rows();
  // The entry holds both U events, but its row shows 1, as the running one is not counted there.
  EXPECT_EQ(labels[0], space_padded(LRST(24.004f), 29) + " 1");
  EXPECT_EQ(labels[4], space_padded(LRST(24.046f), 29) + " 1");  // three-phase rows count running events
  // Equal begin and end: one microsecond, counted.
  EXPECT_DOUBLE_EQ(slot_double("event_ID_E ", 1, 0), 1e-06);
  EXPECT_EQ(labels[1], space_padded(LRST(24.006f), 29) + " 1");
  // The span runs from the digital event's begin at 100 to the U event's end at 212. The running V
  // event beginning at 300 does not extend it.
  EXPECT_DOUBLE_EQ(buffer_->span_start, kOffset + 100.0);
  EXPECT_DOUBLE_EQ(buffer_->span_end, kOffset + 212.0);
}

TEST_F(OnlineEventListTest, AnEmptyFileGivesZeroRowsAndTheCurrentTime) {
  writeEvents(28, {});
  // Taken on both sides of the call, so the span can be checked against the clock without knowing
  // the exact moment.
  const double before = cvi_time(nullptr);
  ASSERT_EQ(eig_prep(buffer_, 0, 0), 0);
  const double after = cvi_time(nullptr);
  for (const std::string &label : rows()) EXPECT_EQ(label.substr(label.size() - 2), " 0") << label;
  EXPECT_EQ(buffer_->span_start, buffer_->span_end);
  EXPECT_GE(buffer_->span_start, before);
  EXPECT_LE(buffer_->span_start, after);
}

// Only running events: no finished event gives a span, the current time does.
TEST_F(OnlineEventListTest, OnlyRunningEventsShowTheCurrentTime) {
  writeEvents(28, {rec(100, 0, 'U', 1, "-", 0, 0, "100")});
  const double before = cvi_time(nullptr);
  ASSERT_EQ(eig_prep(buffer_, 0, 0), 0);
  const double after = cvi_time(nullptr);
  // The running event is still stored in its entry; only the span ignores it.
  EXPECT_EQ(count("event_ID_U "), 1);
  EXPECT_EQ(buffer_->span_start, buffer_->span_end);
  EXPECT_GE(buffer_->span_start, before);
  EXPECT_LE(buffer_->span_start, after);
}

TEST_F(OnlineEventListTest, HarmonicRowsAndUnitsOfAbsoluteEvents) {
  // Kind 205 ends up in the entry "event_ID_ober 5", while kinds 7 and 12 get rows of their own
  // labelled h07 and h12.
  writeEvents(28, {rec(1, 0, 205, 6, "2", 0, 0, "3"), rec(1, 0, 7, 1, "2", 0, 0, "3"), rec(1, 0, 12, 1, "2", 0, 0, "3")});
  ASSERT_EQ(eig_prep(buffer_, 0, 0), 0);
  EXPECT_EQ(count("event_ID_ober 5"), 1);
  for (const char *name : {"event_ID_thd ", "event_ID_zwthd ", "event_ID_ober 5"}) {
    const std::string text = buffer_->entries[entry(name)].text;
    EXPECT_NE(text.find("#[%]1[A]2[]3[%]4[V]5[]6#0#"), std::string::npos) << text;
  }
  EXPECT_EQ(buffer_->entries[entry("event_ID_ober 5")].slot_count, 6);
  EXPECT_EQ(buffer_->entries[entry("event_ID_ober 5")].y_unit, 400);
  const auto labels = rows();
  // Looks for the whole label, count included, wherever the row stands in the list.
  auto has = [&](const std::string &label) {
    for (const std::string &l : labels)
      if (l == label) return true;
    return false;
  };
  EXPECT_TRUE(has(space_padded(std::string(LRST(24.040f)) + " h07", 29) + " 1"));
  EXPECT_TRUE(has(space_padded(std::string(LRST(24.041f)) + " h12", 29) + " 1"));
}

TEST_F(OnlineEventListTest, AFirstGenerationRecorderHasNoStatusFilter) {
  connectAs(1, "\\\\EVREC");
  writeEvents(24, {rec(1, 0, 'U', 1, "2", 0, 0, "3"), rec(3, 0, 'U', 1, "4", 0, 0, "3")});
  // Value 2 is the ring's "set" item. This recorder's records carry no status, so the preparation
  // puts the ring back to 0, hides it and keeps both events.
  SetCtrlVal(events_, 7, 2);
  ASSERT_EQ(eig_prep(buffer_, 1, 0), 0);
  EXPECT_EQ(count("event_ID_U "), 2);
  int mode = -1, visible = 1;
  GetCtrlVal(events_, 7, &mode);
  GetCtrlAttribute(events_, 7, ATTR_VISIBLE, &visible);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(visible, 0);
  // A second-generation recorder filters by the status bit.
  connectAs(4, "\\\\EVREC");
  // Only the first record has bit 0x10 in its status, so the same filter now leaves one of the two
  // events.
  writeEvents(28, {rec(1, 0, 'U', 1, "2", 0, 0x10, "3"), rec(3, 0, 'U', 1, "4", 0, 0, "3")});
  SetCtrlVal(events_, 7, 2);
  ASSERT_EQ(eig_prep(buffer_, 1, 0), 0);
  EXPECT_EQ(count("event_ID_U "), 1);
}

TEST_F(OnlineEventListTest, RefusedRepliesAndFailedReadsChangeNothing) {
  std::string names = "DIName12\r\n";
  // 40 names are sent but only indexes 0 to 35 are kept, 12 for each of three banks. Index 36 and
  // -1 both give an empty string.
  for (int i = 0; i < 40; i++) names += "Input " + std::to_string(i) + "\r\n";
  Standins_SetMailboxReply(reply(1, names).c_str());
  writeEvents(28, {rec(1, 0, 'U', 1, "2", 0, 0, "3")});
  ASSERT_EQ(eig_prep(buffer_, 0, 0), 0);
  EXPECT_STREQ(get_digitalereig_online_kanal_name(0), "Input 0");
  EXPECT_STREQ(get_digitalereig_online_kanal_name(35), "Input 35");
  EXPECT_STREQ(get_digitalereig_online_kanal_name(36), "");
  EXPECT_STREQ(get_digitalereig_online_kanal_name(-1), "");
  EXPECT_EQ(messystemflag, 1);
  // A successful run sets the state that each failing case below must leave as it is: rows, entry
  // count, names, offset and system 1.
  const std::vector<std::string> listBefore = rows();
  const int entriesBefore = buffer_->entry_count;

  struct Case {
    std::string reply;
    bool removeFile;
  };
  // The last reply names system 3 and the input "Other", so globals stored before the event file
  // was read would show up as changed. It has to stay last, because the file it removes is not
  // written again.
  const Case cases[] = {
      {"NOK COMMAND IN PROCESS", false},
      {std::string(30, 'x'), false},
      {reply(3, "DIName12\r\nOther\r\n"), true},  // accepted, but the event file is gone
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    if (c.removeFile) std::filesystem::remove(file("rec/00000001.rt"));
    // Dismisses the popups of the previous case, so the count of one below belongs to this reply
    // alone.
    cvi_test_clear_popups();
    Standins_SetMailboxReply(c.reply.c_str());
    EXPECT_EQ(eig_prep(buffer_, 1, 0), -1);
    EXPECT_EQ(messystemflag, 1);
    EXPECT_EQ(ereig_MeasPeriodStart, kOffset);
    EXPECT_STREQ(get_digitalereig_online_kanal_name(0), "Input 0");
    EXPECT_EQ(rows(), listBefore);
    EXPECT_EQ(buffer_->entry_count, entriesBefore);
    const auto popups = cvi_test_popups();
    if (!c.removeFile) {
      ASSERT_EQ(popups.size(), 1u);
      EXPECT_EQ(popups[0].title, LRST(24.001f));
      EXPECT_EQ(popups[0].message, c.reply);  // a second-generation recorder's own words
    }
  }
}

TEST_F(OnlineEventListTest, ShortNameLinesGiveEmptyNames) {
  // The second line is a bare newline. It still takes index 1 as an empty name, so "B" stays at
  // index 2 and does not move up.
  Standins_SetMailboxReply(reply(0, "DIName12\r\nA\r\n\nB\r\n").c_str());
  writeEvents(28, {});
  ASSERT_EQ(eig_prep(buffer_, 0, 0), 0);
  EXPECT_STREQ(get_digitalereig_online_kanal_name(0), "A");
  EXPECT_STREQ(get_digitalereig_online_kanal_name(1), "");
  EXPECT_STREQ(get_digitalereig_online_kanal_name(2), "B");
}

// The event button of the online set opens the panel on the recorder's list.
TEST_F(OnlineEventListTest, TheOnlineEventButtonShowsTheRecordersList) {
  writeEvents(28, {rec(1, 0, 'U', 1, "2", 0, 0, "3")});
  // The fixture's panel is removed and both handles are cleared, so the button has to load a panel
  // itself and TearDown does not discard the old one again.
  DiscardPanel(events_);
  events_ = 0;
  buffer_->event_panel = 0;
  // Kind 15 marks the buffer as the online set, the kind eig_prep also leaves behind. The button
  // is undimmed next, since SetUp dims it.
  buffer_->file_type_kind = 15;
  SetCtrlAttribute(buttons_, 3, ATTR_DIMMED, 0);
  // Attaches the buffer to the button panel under the tag "data", which is how the event button
  // gets at it.
  ChainPanelCallback(buttons_, nullptr, buffer_, "data");
  cvi_input_commit(buttons_, 3);
  cvi_test_run_until_idle();
  // Takes over the panel the button opened, so that the helpers read from it and TearDown discards
  // it.
  events_ = buffer_->event_panel;
  ASSERT_GT(events_, 0);
  char title[256] = "";
  GetPanelAttribute(events_, ATTR_TITLE, title);
  EXPECT_STREQ(title, LRST(27.012f));
  int visible = 0, dimmed = 0;
  GetPanelAttribute(events_, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  GetCtrlAttribute(events_, 6, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  EXPECT_EQ(count("event_ID_U "), 1);
  EXPECT_EQ(rows()[0], space_padded(LRST(24.004f), 29) + " 1");
}

}  // namespace
