// The recorded event list: kinds, entry names, list rows, the two time
// layouts, the status filter, the units of events in absolute units, the
// probe of the button dimmer and the one-event store of the event graphs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cvi_userint.h"
#include "evaluation/er_prep.h"
#include "evaluation/tests/prep_loader_standin.h"
#include "evaluation/time_base_offset.h"
#include "event_list_fixture.h"
#include "shell/messages.h"
#include "shell/program_type.h"

namespace {

// The width must be at least the length of the text: the subtraction is unsigned and would wrap to
// a huge blank count otherwise. "Swells (U)" has 10 characters, so a width of 29 adds 19 blanks.
std::string padded(const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); }

// Builds one record with whole-number times. The low time words begintimelw and timelo keep the
// defaults of CutRecord, so a test that needs fractions of a second sets them afterwards. In the
// old layout the same two numbers are read as timer ticks.
CutRecord u_event(uint32_t begin, uint32_t end, uint8_t id = 'U', int8_t channel = 1, uint32_t status = 0) {
  CutRecord r;
  r.begintime = begin;
  r.time = end;
  r.eventid = id;
  r.channelnr = channel;
  r.eventvalue = 100.0f;
  r.status = status;
  return r;
}

using RecordedEventListTest = EventListTest;

// Entries 0 to 3 belong to the sensor and the 71 event kinds follow, which makes 75. Row i of the
// list therefore stands for entry 4 + i, and both event records here land in entry 4.
TEST_F(RecordedEventListTest, UEventsOnlyGiveEveryKindWithItsNameAndRow) {
  useRecords({u_event(1000, 1001), u_event(1010, 1012)});
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(buffer_->entry_count, 75);
  EXPECT_EQ(buffer_->file_type_kind, 4);
  EXPECT_EQ(buffer_->buffers_freed, 0);
  // The name field is 25 characters wide: 10 for the name and 15 blanks, or 15 and 10 for
  // "event_ID_ober 7" below. The message number follows directly, then the unit list between the #
  // signs and the closing flag.
  EXPECT_STREQ(buffer_->entries[4].text, ("event_ID_U" + std::string(15, ' ') + "27003#[V]1[]2[]3[V]4[V]5[]6#1#").c_str());
  EXPECT_EQ(buffer_->entries[4].eval_type, 17);
  EXPECT_EQ(buffer_->entries[4].y_unit, 100);
  EXPECT_EQ(buffer_->entries[4].slots[0].count, 2);
  EXPECT_EQ(buffer_->entries[4].slots[1].count, 2);
  // A kind without events keeps its entry and its row, but gets no buffer. Code that walks the
  // entries has to look at the count before it touches the data pointer.
  for (int e = 5; e < 75; e++) {
    EXPECT_EQ(buffer_->entries[e].slots[0].count, 0) << buffer_->entries[e].text;
    EXPECT_EQ(buffer_->entries[e].slots[0].data, nullptr) << buffer_->entries[e].text;
  }
  const auto labels = rows();
  ASSERT_EQ(labels.size(), 71u);
  EXPECT_EQ(labels[0], padded("Swells (U)", 29) + " 2");
  for (size_t i = 1; i < labels.size(); i++) EXPECT_EQ(labels[i].substr(labels[i].size() - 2), " 0") << labels[i];
  const auto values = rowValues();
  // The row values are padded to different widths, 21 here and 20 for the next kind, so a
  // comparison over the full length would not suit every row.
  EXPECT_EQ(values[0], padded("event_ID_U", 21));
  EXPECT_EQ(values[1], padded("event_ID_E", 20));
  // Every row finds its entry in the 19 characters the event panel compares.
  for (size_t i = 0; i < values.size(); i++)
    EXPECT_EQ(std::strncmp(buffer_->entries[4 + i].text, values[i].c_str(), 19), 0) << values[i];
  // The phase-angle kind: the single byte 0xB0 as its unit and flag 0.
  const int phase = entry("event_ID_sinusphase");
  ASSERT_GE(phase, 0);
  // The bracket after \xB0 also ends the hex escape. A hex digit in that place would be taken into
  // the escape and change the byte.
  EXPECT_NE(std::string(buffer_->entries[phase].text).find("#[\xB0]1[\xB0]2[]3[\xB0]4[\xB0]5[]6#0#"), std::string::npos);
  EXPECT_EQ(buffer_->entries[phase].y_unit, 800);
  EXPECT_STREQ(buffer_->entries[entry("event_ID_ober 7")].text,
               ("event_ID_ober 7" + std::string(10, ' ') + "27041 7#[%]1[%]2[]3[%]4[%]5[]6#1#").c_str());
}

// Four sensor entries and eight kinds make the 12 entries. A kind outside the eight has no entry
// at all, so looking it up gives -1 and not an entry with a count of zero.
TEST_F(RecordedEventListTest, TheVariantEditionListsTheEightVoltageKinds) {
  Set_ProgrammType(2);
  useRecords({u_event(1000, 1001)});
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(buffer_->entry_count, 12);
  EXPECT_EQ(rows().size(), 8u);
  EXPECT_EQ(entry("event_ID_D "), -1);
}

TEST_F(RecordedEventListTest, TheRequestIsTheTwentyNamesOverTheRange) {
  useRecords({u_event(1000, 1001)});
  ASSERT_EQ(prep(), 0);
  // The first twelve names are the four sensor variables, each asked for three times, and the last
  // eight are the event variables. The vectors are compared whole, so order and repetition count
  // too.
  const std::vector<std::string> expected = {"Sensor_Id", "Sensor_Id", "Sensor_Id", "ac_offset", "ac_offset",
                                             "ac_offset", "dc_offset", "dc_offset", "dc_offset", "gain",
                                             "gain",      "gain",      "time",      "timelo",    "begintime",
                                             "begintimelw", "eventid", "channelnr", "eventvalue", "eventstatus32"};
  EXPECT_EQ(prepfix::loader().asked, expected);
  // The full list passes mode -1 to the loader, while the probe tested further down passes 0.
  EXPECT_EQ(prepfix::loader().lastMode, -1);
}

TEST_F(RecordedEventListTest, SensorVariablesBecomeTheFourSensorEntries) {
  useRecords({u_event(1000, 1001)});
  std::string id(128, 'S');
  // The number in the key counts from 1 and the slots count from 0: Sensor_Id 2 arrives in
  // slots[1] and gain 3 in slots[2].
  prepfix::loader().variables[{"Sensor_Id", 2}] = id;
  prepfix::put("gain", 3, std::vector<float>{2.5f});
  ASSERT_EQ(prep(), 0);
  EXPECT_STREQ(buffer_->entries[0].text, "Header         ");
  EXPECT_STREQ(buffer_->entries[3].text, "Header_gain         ");
  // The element size is the length of the 128-character id, while slot 0 of the same entry stays
  // without data because only variable 2 was supplied.
  EXPECT_EQ(buffer_->entries[0].slots[1].element_size, 128);
  ASSERT_NE(buffer_->entries[0].slots[1].data, nullptr);
  EXPECT_EQ(buffer_->entries[0].slots[0].data, nullptr);
  ASSERT_NE(buffer_->entries[3].slots[2].data, nullptr);
  EXPECT_FLOAT_EQ(*static_cast<float *>(buffer_->entries[3].slots[2].data), 2.5f);
  // The element size is filled in even for an entry whose variable was not supplied.
  EXPECT_EQ(buffer_->entries[2].slots[0].element_size, 2);
  // Without sensor variables: the same entries, no buffers.
  prepfix::loader().variables.erase({"Sensor_Id", 2});
  prepfix::loader().variables.erase({"gain", 3});
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(buffer_->entry_count, 75);
  for (int e = 0; e < 4; e++)
    for (int s = 0; s < 3; s++) EXPECT_EQ(buffer_->entries[e].slots[s].data, nullptr);
  // This is the second pass over the same buffer. An entry count of still 75 and a single U event
  // show that a pass replaces the earlier list and does not append to it.
  EXPECT_EQ(count("event_ID_U "), 1);
}

TEST_F(RecordedEventListTest, DurationsInBothTimeLayouts) {
  // Old layout: timer ticks of 18.20648193 per second.
  useRecords({u_event(1000, 1182)}, true, "");
  ASSERT_EQ(prep(), 0);
  const int u = entry("event_ID_U ");
  // Slot 0 holds the values, slot 1 the durations and slot 2 the begins. The record lasts 1182 -
  // 1000 = 182 ticks, or about 9.99644 s. Only the duration is converted: the begin stays at 1000
  // ticks.
  EXPECT_NEAR(static_cast<double *>(buffer_->entries[u].slots[1].data)[0], 182 / 18.20648193, 1e-9);
  EXPECT_NEAR(static_cast<double *>(buffer_->entries[u].slots[1].data)[0], 9.99644, 1e-5);
  EXPECT_DOUBLE_EQ(static_cast<double *>(buffer_->entries[u].slots[2].data)[0], 1000.0);
  // New layout: seconds and 2^-32 s.
  CutRecord r = u_event(1000, 1002);
  // The low word is a fraction of 2^32, so 0x80000000 is 0.5 s. The event begins at 1000.5 and
  // ends at 1002, which gives a duration of 1.5 s.
  r.begintimelw = 0x80000000u;
  useRecords({r});
  ASSERT_EQ(prep(), 0);
  EXPECT_NEAR(static_cast<double *>(buffer_->entries[u].slots[1].data)[0], 1.5, 1e-9);
  EXPECT_NEAR(static_cast<double *>(buffer_->entries[u].slots[2].data)[0], 1000.5, 1e-9);
}

TEST_F(RecordedEventListTest, AnEventShorterThanAMicrosecondIsOverwrittenByTheNext) {
  CutRecord shortOne = u_event(1000, 1000);
  // 2147 / 2^32 is about 0.5 millionths of a second, below the limit of one microsecond. The
  // distinct values 1 and 2 tell which event is left in the store.
  shortOne.timelo = 2147;  // 0.5 us
  shortOne.eventvalue = 1.0f;
  CutRecord longOne = u_event(1010, 1012);
  longOne.eventvalue = 2.0f;
  useRecords({shortOne, longOne});
  ASSERT_EQ(prep(), 0);
  const int u = entry("event_ID_U ");
  // The short event does not advance the count, so the next event is written to the same index 0
  // and the row shows 1 for two records.
  ASSERT_EQ(count("event_ID_U "), 1);
  EXPECT_NEAR(static_cast<double *>(buffer_->entries[u].slots[1].data)[0], 2.0, 1e-9);
  EXPECT_FLOAT_EQ(static_cast<float *>(buffer_->entries[u].slots[0].data)[0], 2.0f);
  EXPECT_EQ(rows()[0], padded("Swells (U)", 29) + " 1");
}

TEST_F(RecordedEventListTest, AnAbsoluteHarmonicEventSetsTheUnitsOfAllHarmonicKinds) {
  // Id 205 is counted under harmonic 5. Channel 6 turns the second unit from % to A and the fifth
  // from % to V, in the harmonic kinds without events as well.
  useRecords({u_event(1000, 1001, 205, 6)});
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(count("event_ID_ober 5"), 1);
  // The blank in "ober 5" matters, as it keeps the name apart from "ober50".
  for (const char *name : {"event_ID_thd ", "event_ID_zwthd ", "event_ID_ober 5", "event_ID_ober50"}) {
    const int e = entry(name);
    ASSERT_GE(e, 0) << name;
    EXPECT_NE(std::string(buffer_->entries[e].text).find("#[%]1[A]2[]3[%]4[V]5[]6#"), std::string::npos)
        << buffer_->entries[e].text;
  }
  // The harmonic row: text 26.044, " h05", padded to 29, a blank and the count.
  const std::string expected = padded(std::string(LRST(26.044f)) + " h05", 29) + " 1";
  bool found = false;
  for (const std::string &label : rows()) found = found || label == expected;
  EXPECT_TRUE(found) << expected;
  // On a voltage channel only the voltage unit changes.
  useRecords({u_event(1000, 1001, 203, 2)});
  // The second unit is expected to be % again, so the A from the pass before must not carry over
  // into this one.
  ASSERT_EQ(prep(), 0);
  EXPECT_NE(std::string(buffer_->entries[entry("event_ID_thd ")].text).find("#[V]1[%]2[]3[V]4[%]5[]6#"),
            std::string::npos);
}

TEST_F(RecordedEventListTest, TheStatusFilterKeepsAllTheClearOrTheSetEvents) {
  // The filter looks at bit 0x10. The words 0x10 and 0x11 both have it set and 0 has it clear, so
  // mode 1 keeps one event, mode 2 keeps two and mode 0 keeps all three.
  const std::vector<CutRecord> records = {u_event(1000, 1001, 'U', 1, 0x10), u_event(1002, 1003, 'U', 1, 0),
                                          u_event(1004, 1005, 'U', 1, 0x11)};
  struct Case {
    int mode, expected;
  };
  for (const Case &c : {Case{0, 3}, Case{1, 1}, Case{2, 2}}) {
    useRecords(records);
    // The ring has to be set before the pass, which reads the filter mode from it.
    SetCtrlVal(events_, 7, c.mode);
    ASSERT_EQ(prep(), 0);
    EXPECT_EQ(count("event_ID_U "), c.expected) << c.mode;
    int visible = 0;
    GetCtrlAttribute(events_, 7, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 1);
  }
  // Without status words, mode 2 already chosen: this pass keeps nothing,
  // the ring falls back to all events and hides; the next keeps all.
  useRecords(records, false);
  SetCtrlVal(events_, 7, 2);
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(count("event_ID_U "), 0);
  // Both start values differ from the expected ones, so a query that failed to write its result
  // could not pass unnoticed.
  int mode = -1, visible = 1;
  GetCtrlVal(events_, 7, &mode);
  GetCtrlAttribute(events_, 7, ATTR_VISIBLE, &visible);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(visible, 0);
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(count("event_ID_U "), 3);
}

TEST_F(RecordedEventListTest, TheSpanOfBothLayoutsIsShown) {
  UNC_TIME_OFFS = 2000000000;
  CutRecord first = u_event(100000, 100002), last = u_event(100010, 100020);
  first.begintimelw = 0x40000000u;  // 0.25 s
  useRecords({first, last});
  ASSERT_EQ(prep(), 0);
  // The begin is 2000000000 + 100000 + 0x40000000 / 2^32 = 2000100000.25. The end comes from the
  // last record's end at 100020, not from its begin.
  EXPECT_DOUBLE_EQ(buffer_->span_start, 2000100000.25);
  EXPECT_DOUBLE_EQ(buffer_->span_end, 2000100020.0);
  EXPECT_FALSE(text(9).empty());
  EXPECT_FALSE(text(11).empty());

  // Old layout: "MeasPeriodStart" plus the ticks of the first and last records.
  useDefinition({{"MeasPeriodStart", {"1000000"}}});
  // The offset and the period start add up to 2001000000. Tick 18206 is 999.97 s and tick 36413 is
  // 2000.002 s, and both are expected as whole seconds, 1000 and 2000. The span does not start at
  // the first begin, tick 0.
  useRecords({u_event(0, 18206), u_event(18206, 36413)}, true, "");
  ASSERT_EQ(prep(), 0);
  EXPECT_DOUBLE_EQ(buffer_->span_start, 2001000000.0 + 1000.0);
  EXPECT_DOUBLE_EQ(buffer_->span_end, 2001000000.0 + 2000.0);
}

TEST_F(RecordedEventListTest, AFilterThatKeepsNothingLeavesTheTimeControls) {
  UNC_TIME_OFFS = 2000000000;
  useRecords({u_event(100000, 100002, 'U', 1, 0)});
  ASSERT_EQ(prep(), 0);
  // Taken after a pass that kept its event, to compare with the controls after the filter has
  // removed everything.
  const std::string start = text(9), end = text(10), length = text(11);
  ASSERT_FALSE(start.empty());
  SetCtrlVal(events_, 7, 2);
  ASSERT_EQ(prep(), 0);
  // With no event kept, the span stays at its extremes, with the start above the end. Adding the
  // offset changes nothing here, because 2e9 is far below the resolution of a double near 1e+32.
  EXPECT_DOUBLE_EQ(buffer_->span_start, 2000000000.0 + 1e+32);
  EXPECT_DOUBLE_EQ(buffer_->span_end, 2000000000.0 - 1e+32);
  EXPECT_EQ(text(9), start);
  EXPECT_EQ(text(10), end);
  EXPECT_EQ(text(11), length);
  for (const std::string &label : rows()) EXPECT_EQ(label.substr(label.size() - 2), " 0") << label;
}

TEST_F(RecordedEventListTest, TheMeanValueLimitTakesType18OnDeviceType4) {
  useRecords({u_event(1000, 1001)});
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(buffer_->entries[entry("event_ID_mwmitgren")].eval_type, 19);
  // Only the definition changes between the two passes, so the step from type 19 to 18 comes from
  // the device type alone.
  useDefinition({{"DeviceType", {"4"}}});
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(buffer_->entries[entry("event_ID_mwmitgren")].eval_type, 18);
}

TEST_F(RecordedEventListTest, NoRecordsOrNoEventVariablesGiveNoList) {
  useRecords({});
  // The planted item shows that a failed pass leaves the list box as it was, although the buffers
  // are already marked as freed.
  InsertListItem(events_, 2, -1, "kept", "kept");
  EXPECT_EQ(prep(), -1);
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(buffer_->buffers_freed, 1);
  // Records without their ids cannot be sorted.
  useRecords({u_event(1000, 1001)});
  prepfix::loader().variables.erase({"eventid", 1});
  EXPECT_EQ(prep(), -1);
}

TEST_F(RecordedEventListTest, TheProbeLoadsSensorsAndOffersTheEventButtons) {
  useRecords({u_event(1000, 1001)});
  // The argument 1 asks for the probe: it fills the four sensor entries, adds no kinds or rows,
  // and undims buttons 2 and 3.
  ASSERT_EQ(prep(1), 0);
  EXPECT_EQ(prepfix::loader().lastMode, 0);
  EXPECT_EQ(buffer_->entry_count, 4);
  EXPECT_TRUE(rows().empty());
  int dimmed = 1;
  GetCtrlAttribute(buttons_, 2, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 0);
  GetCtrlAttribute(buttons_, 3, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 0);
  // Without event variables the probe still succeeds, the buttons stay dimmed.
  SetCtrlAttribute(buttons_, 2, ATTR_DIMMED, 1);
  SetCtrlAttribute(buttons_, 3, ATTR_DIMMED, 1);
  prepfix::loader().variables.clear();
  prepfix::loader().records = 0;
  ASSERT_EQ(prep(1), 0);
  EXPECT_EQ(buffer_->entry_count, 4);
  GetCtrlAttribute(buttons_, 3, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
}

TEST(UpdateDauerAndEventval, TheShownValueFollowsTheEvaluationType) {
  struct Case {
    int channel, evalType;
    float value, scale;
    int useScale;
    float expected;
  };
  // Type 17 gives the root of the value, 16 to 4, and type 20 the root times the scale, 4 * 2 = 8.
  // Type 18 takes the value itself, 32 with the scale and 16 without. Type 19 depends on the
  // channel: 10 and 26 keep the value, 3 and 27 take the root. Type 25 gives 0.
  const Case cases[] = {
      {1, 17, 16.0f, 2.0f, 0, 4.0f},  {1, 20, 16.0f, 2.0f, 1, 8.0f},  {1, 18, 16.0f, 2.0f, 1, 32.0f},
      {1, 18, 16.0f, 2.0f, 0, 16.0f}, {10, 19, 16.0f, 1.0f, 0, 16.0f}, {26, 19, 9.0f, 1.0f, 0, 9.0f},
      {3, 19, 16.0f, 1.0f, 0, 4.0f},  {27, 19, 9.0f, 1.0f, 0, 3.0f},  {1, 25, 16.0f, 1.0f, 0, 0.0f},
  };
  for (const Case &c : cases) {
    double *durations = nullptr, *begins = nullptr;
    float *values = nullptr;
    // The arrays start as null pointers and are allocated by the call, for 2 elements; the caller
    // frees them. The event goes to index 1, the last one that fits.
    ASSERT_EQ(update_dauer_and_eventval(c.channel, 1, 0.5, c.value, 7.0, &durations, &values, &begins, 2, c.evalType,
                                        c.scale, c.useScale),
              0);
    EXPECT_FLOAT_EQ(values[1], c.expected) << c.channel << " " << c.evalType;
    EXPECT_DOUBLE_EQ(durations[1], 0.5);
    EXPECT_DOUBLE_EQ(begins[1], 7.0);
    free(durations);
    free(values);
    free(begins);
  }
  double *durations = nullptr, *begins = nullptr;
  float *values = nullptr;
  // Index 2 is one past an array of 2 elements, and index -1 lies before it; both are refused.
  // free accepts null, so the clean-up holds whether or not a refused call has allocated.
  EXPECT_EQ(update_dauer_and_eventval(1, 2, 0.5, 1.0f, 7.0, &durations, &values, &begins, 2, 17, 1.0f, 0), -1);
  EXPECT_EQ(update_dauer_and_eventval(1, -1, 0.5, 1.0f, 7.0, &durations, &values, &begins, 2, 17, 1.0f, 0), -1);
  free(durations);
  free(values);
  free(begins);
}

}  // namespace
