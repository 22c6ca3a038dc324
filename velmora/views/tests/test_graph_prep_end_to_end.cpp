// From a measurement's files to a drawn graph panel: an MW data file and
// its index written by the independent Python writer (three phase voltages
// every 3 s from 2024-01-01 00:00 UTC), read with fgetvarname into an info
// buffer, shown by the time-series front end and finished by the panel
// formatting. The PNG shows each phase's colour on its level's row over the
// whole span, the SVG's x labels are the clock times Python gives for their
// positions, and the panel's begin and end dates lie within one recording
// interval of the first and last record.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <complex>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "command_output.h"
#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "evaluation/data_prep_day.h"
#include "evaluation/data_prep_series.h"
#include "evaluation/eval_loading.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/flicker_prep.h"
#include "evaluation/fre_prep.h"
#include "evaluation/harmonics_prep.h"
#include "evaluation/index_dat.h"
#include "evaluation/record_layout.h"
#include "evaluation/sym_prep.h"
#include "evaluation/tests/eval_buffer.h"
#include "evaluation/tests/measurement_test.h"
#include "evaluation/time_base_offset.h"
#include "evaluation/var_reader.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_table_file.h"
#include "graph/graph_table_text.h"
#include "graph/graph_values.h"
#include "graph_prep_fixture.h"
#include "shell/tests/shell_fixture.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "views/graph_prep_bars.h"
#include "views/graph_prep_series.h"

namespace {

const double kFrom1970To1900 = 2208988800.0;
const unsigned kFirstRecord = 1704067200;  // 2024-01-01 00:00:00 UTC, seconds since 1970
const unsigned kInterval = 3;
const int kRecordCount = 1400;  // 70 minutes: the x labels are hours and minutes
const int kRecordsPerGroup = 200;
const float kLevels[3] = {226.0f, 230.0f, 234.0f};

// Sensor headers, then records of time, timelo, the three voltages and a
// check byte.
const char *const kAppendix =
    "\r\n[AppendixMW]\r\nBLOCK\r\n-2\r\nSensor_Id\r\n128\r\nSyncByte\r\n1\r\nBLOCK\r\n1\r\ntime\r\n4\r\ntimelo\r\n4\r\n"
    "U1\r\n4\r\nU2\r\n4\r\nU3\r\n4\r\nSyncByte\r\n1\r\nEND\r\n0\r\n";

std::string run(const std::string &command) { return pq_test::CommandOutput(command); }

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// "HH:MM" of times in seconds since 1970, by Python in UTC; a midnight
// reads as its date "DD.MM".
std::vector<std::string> python_clock(const std::vector<double> &seconds) {
  std::string command = "python3 -c 'import sys, time\nfor a in sys.argv[1:]:\n    "
                        "t = time.gmtime(int(float(a)))\n    "
                        "print(time.strftime(\"%d.%m\" if t.tm_hour == t.tm_min == 0 else \"%H:%M\", t))'";
  for (double s : seconds) {
    char arg[32];
    std::snprintf(arg, sizeof arg, " %.3f", s);
    command += arg;
  }
  return lines(run(command));
}

// Seconds since 1900 of "DD.MM.YYYY    HH:MM:SS" date fields, by Python.
std::vector<double> python_seconds(const std::vector<std::string> &fields) {
  std::string command = "python3 " + shell_quote(std::string(EVALUATION_TEST_DIR) + "/utc_seconds.py");
  for (const std::string &f : fields) {
    char date[16] = "", clock[16] = "";
    if (std::sscanf(f.c_str(), "%15s %15s", date, clock) != 2) return {};
    command += " " + shell_quote(std::string(date) + " " + clock);
  }
  std::vector<double> out;
  for (const std::string &l : lines(run(command))) out.push_back(std::atof(l.c_str()));
  return out;
}

struct SvgText {
  std::string text;
  double x, y;
};

std::vector<SvgText> svg_texts(const std::string &svg) {
  std::vector<SvgText> found;
  const std::string out = run("xmllint --xpath \"//*[local-name()='text']\" '" + svg + "' 2>/dev/null");
  size_t at = 0;
  while ((at = out.find("<text", at)) != std::string::npos) {
    size_t close = out.find('>', at), end = out.find("</text>", at);
    if (close == std::string::npos || end == std::string::npos) break;
    std::string tag = out.substr(at, close - at);
    auto attr = [&](const char *name) {
      size_t p = tag.find(std::string(name) + "=\"");
      return p == std::string::npos ? NAN : std::strtod(tag.c_str() + p + std::strlen(name) + 2, nullptr);
    };
    std::string text = out.substr(close + 1, end - close - 1);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    found.push_back({text, attr("x"), attr("y")});
    at = end;
  }
  return found;
}

int pixel(cairo_surface_t *s, int x, int y) {
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s)) return -1;
  const unsigned char *d = cairo_image_surface_get_data(s);
  return static_cast<int>(*reinterpret_cast<const unsigned *>(d + y * cairo_image_surface_get_stride(s) + x * 4) &
                          0xFFFFFF);
}

// Where a graph control maps values: its place on the panel, its plot area
// and axis ranges, and the diagram's y map.
struct PlotMap {
  int graphTop = 0, graphLeft = 0, areaTop = 0, areaLeft = 0, areaWidth = 0, areaHeight = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  double yFactor = 1, yOffset = 0;
  int column(double x) const {
    return graphLeft + areaLeft + static_cast<int>(std::lround((x - xMin) / (xMax - xMin) * (areaWidth - 1)));
  }
  int row(double v) const {
    const double mapped = yFactor * v + yOffset;
    return graphTop + areaTop + static_cast<int>(std::lround((yMax - mapped) / (yMax - yMin) * (areaHeight - 1)));
  }
};

PlotMap plot_map(int panel, const graph_datastruct *d) {
  PlotMap m;
  GetCtrlAttribute(panel, kGrGraph, ATTR_TOP, &m.graphTop);
  GetCtrlAttribute(panel, kGrGraph, ATTR_LEFT, &m.graphLeft);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_TOP, &m.areaTop);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_LEFT, &m.areaLeft);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH, &m.areaWidth);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT, &m.areaHeight);
  int mode = 0;
  GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &m.xMin, &m.xMax);
  GetAxisScalingMode(panel, kGrGraph, VAL_LEFT_YAXIS, &mode, &m.yMin, &m.yMax);
  m.yFactor = d->y_scale_factor;
  m.yOffset = d->y_scale_offset;
  return m;
}

class GraphPrepEndToEnd : public GraphPrepTest {
 protected:
  void SetUp() override {
    GraphPrepTest::SetUp();
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("meas.def").c_str());
    FileTypeChooser_SetCurrent(dataTags_, &index_, g_DefFileName);
    ini_defdat_flag = 0;
  }
  void TearDown() override {
    for (void *&r : results_) std::free(r), r = nullptr;
    GraphPrepTest::TearDown();
    free_index_dat(&index_);
    FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
    defdat_vect_deinit_all();
    UNC_TIME_OFFS = static_cast<int>(2208988800u);
    g_DefFileName[0] = '\0';
  }

  // The MW files of the recording, by the Python writer.
  void write_recording() {
    std::string groups;
    for (int g = 0; g * kRecordsPerGroup < kRecordCount; g++) {
      std::string records;
      for (int r = g * kRecordsPerGroup; r < kRecordCount && r < (g + 1) * kRecordsPerGroup; r++) {
        char record[96];
        std::snprintf(record, sizeof record, "%s[%u, 0, [%.1f, %.1f, %.1f], \"@\"]", records.empty() ? "" : ", ",
                      kFirstRecord + kInterval * r, kLevels[0], kLevels[1], kLevels[2]);
        records += record;
      }
      groups += std::string(g ? ", " : "") + "{\"group\": " + std::to_string(g + 1) +
                ", \"headers\": [[\"U\", \"@\"], [\"U\", \"@\"]], \"records\": [" + records + "]}";
    }
    measurement_fixture("data", "{\"path\": " + json_text(file("meas.MW")) +
                                    ", \"header_region\": 600, \"appendix\": " + json_text(kAppendix) +
                                    ", \"groups\": [" + groups + "], \"index\": {\"path\": " +
                                    json_text(file("meas.MWI")) + ", \"stored\": " + std::to_string(kFirstRecord) +
                                    "}}");
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, 6, 1), 0);
    ASSERT_NE(index_.kind[6], nullptr);
  }

  // The whole recording read as the evaluation reads it, into an info
  // buffer: "Time", "timelo" and "URms" with one slot per phase.
  void load_recording() {
    // A second-generation recorder's definition: 3-s mean values, times in
    // UTC.
    install(0, {{"DeviceType", {"4"}}, {"MeanInterval", {"19200"}}, {"MeasureVersion", {"1"}}});
    const unsigned short channels[5] = {1, 1, 1, 1, 1};
    results_.assign(5, nullptr);
    int records = 0;
    char version[kVersionTextSize] = "";
    const double t0 = kFrom1970To1900 + kFirstRecord, t1 = t0 + kInterval * (kRecordCount - 1);
    ASSERT_EQ(fgetvarname(&index_, "time timelo U1 U2 U3", channels, results_.data(), t0, t1, 6, &records,
                          kVarReadWindow, version),
              5);
    ASSERT_EQ(records, kRecordCount);
    std::vector<uint32_t> seconds(static_cast<const uint32_t *>(results_[0]),
                                  static_cast<const uint32_t *>(results_[0]) + records);
    times(6, seconds);
    evalfix::set_slot(buffer_.get(), 1, 0,
                      std::vector<uint32_t>(static_cast<const uint32_t *>(results_[1]),
                                            static_cast<const uint32_t *>(results_[1]) + records));
    std::vector<std::vector<float>> phases;
    for (int p = 0; p < 3; p++)
      phases.emplace_back(static_cast<const float *>(results_[2 + p]),
                          static_cast<const float *>(results_[2 + p]) + records);
    quantity("URms", "7900 0.0#[V]#1#", phases);
  }

  char dataTags_[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN",
                                                       "RND", "",   "M4", "RTO", "RTT", "",    "RTC", "",   "RT4"};
  char indexTags_[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI", "MWI", "TRI", "TNI",
                                                        "RNI", "",    "M4I", "RTI", "RTJ", "",    "RCI", "",    "R4I"};
  IndexDat index_{};
  std::vector<void *> results_;
};

TEST_F(GraphPrepEndToEnd, AnMwRecordingIsDrawnWithItsLevelsClockTimesAndDates) {
  ASSERT_NO_FATAL_FAILURE(write_recording());
  ASSERT_NO_FATAL_FAILURE(load_recording());
  const uint16_t selection[kGraphChannels] = {2};
  const int panel = gr_prepXt(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(panel), 0);
  graph_panelstruct *ps = record(panel);
  graph_datastruct *d = last_diagram(panel);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->buffer_count, 4);
  EXPECT_STREQ(d->y_title, "U [V]");

  const PlotMap map = plot_map(panel, d);
  const int graphTop = map.graphTop, areaTop = map.areaTop, areaHeight = map.areaHeight;
  const double xMin = map.xMin, xMax = map.xMax;
  int mode = 0;
  ASSERT_GT(xMax, xMin);
  ASSERT_GT(map.yMax, map.yMin);
  // A record's time (seconds since 1970) on the x axis: the panel's start
  // time stands at its default x minimum.
  auto position = [&](double seconds1970) { return seconds1970 + kFrom1970To1900 - ps->start_time + ps->x_default_min; };
  // What the front end made of the loaded entry: its name and caption on
  // the graph, three curves over the whole recording, one export item.
  std::string name(d->name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  EXPECT_EQ(name, "URms");
  char caption[256] = "";
  GetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, &mode);
  EXPECT_EQ(mode, VAL_LEFT_YAXIS);
  GetCtrlAttribute(panel, kGrGraph, ATTR_YNAME, caption);
  EXPECT_STREQ(caption, "U [V]");
  for (int b = 1; b <= 3; b++) EXPECT_EQ(d->buffers[b].count, kRecordCount) << b;
  EXPECT_LE(xMin, position(kFirstRecord));
  EXPECT_GE(xMax, position(kFirstRecord + kInterval * (kRecordCount - 1)));
  EXPECT_LT(xMax - xMin, 1.25 * kInterval * kRecordCount) << "the range fits the recording";
  const std::vector<std::string> calls = export_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find("[URms "), std::string::npos) << calls[0];
  auto column = [&](double x) { return map.column(x); };
  auto row = [&](double v) { return map.row(v); };

  // Each phase's colour on its level's row from the first record to the last.
  const std::string png = file("recording.png");
  ASSERT_EQ(cvi_render_panel_png(panel, png.c_str()), 0);
  cairo_surface_t *image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  for (int p = 0; p < 3; p++) {
    const int colour = d->plot_styles[p + 1].colour;
    const int y = row(kLevels[p]);
    EXPECT_GT(y, graphTop + areaTop) << "phase " << p + 1 << " inside the plot area";
    EXPECT_LT(y, graphTop + areaTop + areaHeight - 1) << "phase " << p + 1;
    std::string missing;
    for (int r = 0; r < kRecordCount; r += r + 50 < kRecordCount  ? 50
                                           : r + 1 < kRecordCount ? kRecordCount - 1 - r
                                                                  : 1) {
      // Cursor 1's cross-hair stands on the first record: two pixels on.
      const int x = column(position(kFirstRecord + kInterval * r)) + (r == 0 ? 2 : 0);
      bool near = false;
      for (int dy = -2; dy <= 2 && !near; dy++) near = pixel(image, x, y + dy) == colour;
      if (!near) missing += " " + std::to_string(r) + "@" + std::to_string(x) + ":" + std::to_string(pixel(image, x, y));
    }
    EXPECT_EQ(missing, "") << "phase " << p + 1 << " colour " << std::hex << colour;
  }
  cairo_surface_destroy(image);

  // The x labels: at their positions, the clock times Python gives for the
  // panel's start time plus the position.
  const std::string svg = file("recording.svg");
  ASSERT_EQ(cvi_render_panel_svg(panel, svg.c_str()), 0);
  EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);
  const std::vector<SvgText> texts = svg_texts(svg);
  int items = 0;
  GetNumAxisItems(panel, kGrGraph, VAL_XAXIS, &items);
  ASSERT_GE(items, 3);
  std::vector<double> itemValues, clock;
  std::vector<std::string> itemTexts;
  for (int k = 0; k < items; k++) {
    char text[64] = "";
    double value = 0;
    GetAxisItem(panel, kGrGraph, VAL_XAXIS, k, text, &value);
    std::string t = text;
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);  // labels are padded to their width
    itemTexts.push_back(t);
    itemValues.push_back(value);
    clock.push_back(ps->start_time + value - ps->x_default_min - kFrom1970To1900);
  }
  const std::vector<std::string> expected = python_clock(clock);
  ASSERT_EQ(expected.size(), itemTexts.size());
  const int labelRow = graphTop + areaTop + areaHeight;
  for (int k = 0; k < items; k++) {
    SCOPED_TRACE(itemTexts[k]);
    if (itemValues[k] < xMin || itemValues[k] > xMax) continue;
    EXPECT_EQ(itemTexts[k], expected[k]);
    // Drawn below the plot area, the text spanning its position's column.
    bool drawn = false;
    for (const SvgText &t : texts)
      if (t.text == expected[k] && t.y > labelRow && t.x <= column(itemValues[k]) + 1 &&
          t.x + 8.0 * t.text.size() >= column(itemValues[k]))
        drawn = true;
    EXPECT_TRUE(drawn);
  }

  // The visible range's dates against the first and last record.
  char begin[64] = "", end[64] = "";
  GetCtrlVal(panel, kGrBeginDate, begin);
  GetCtrlVal(panel, kGrEndDate, end);
  const std::vector<double> dates = python_seconds({begin, end});
  ASSERT_EQ(dates.size(), 2u) << begin << " / " << end;
  EXPECT_NEAR(dates[0], kFrom1970To1900 + kFirstRecord, kInterval) << begin;
  EXPECT_NEAR(dates[1], kFrom1970To1900 + kFirstRecord + kInterval * (kRecordCount - 1), kInterval) << end;
}

}  // namespace

namespace {
const std::string kRecorded = std::string(EVALUATION_TEST_DIR) + "/recorded_mw";

// "DD.MM.YYYY HH:MM:SS" (UTC) of the first and last phase-1 sample of the
// recorder's own replies, decoded by the reply reader the recorder's tests use.
std::vector<std::string> reply_bounds() {
  const std::string reader = std::string(VELMORA_SOURCE_DIR) + "/../app/database/optimized_sqlite/tests/read_binary_reply.py";
  const std::string format = "python3 -c 'import sys, time\nfor a in sys.argv[1:]: "
                             "print(time.strftime(\"%d.%m.%Y %H:%M:%S\", time.gmtime(int(a))))'";
  const std::string first = run("python3 " + shell_quote(reader) + " " + shell_quote(kRecorded + "/first_reply.bin") +
                                " | awk '$1 == 1 && !t {t = $3} END {print t}'");
  const std::string last = run("python3 " + shell_quote(reader) + " " + shell_quote(kRecorded + "/last_reply.bin") +
                               " | awk '$1 == 1 {t = $3} END {print t}'");
  return lines(run(format + " " + std::to_string(std::atoll(first.c_str())) + " " +
                   std::to_string(std::atoll(last.c_str()))));
}

std::string comma_number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  for (char *c = text; *c; c++)
    if (*c == '.') *c = ',';
  return text;
}

}  // namespace

namespace {
const std::string kRecordedDip = std::string(EVALUATION_TEST_DIR) + "/recorded_dip";
// The recording's scenario: 230 V on every phase, from its fifteenth minute
// to its end 92 % of it (above the definition's dip threshold, so that no
// event is recorded).
const double kHigh = 230.0, kLow = 0.92 * 230.0, kMiddle = (kHigh + kLow) / 2;

// A kept file unpacked by Python's lzma into the test's folder.
void unpack(const std::string &packed, const std::string &target) {
  run("python3 -c 'import lzma, sys\nopen(sys.argv[2], \"wb\").write(lzma.open(sys.argv[1]).read())' " +
      shell_quote(packed) + " " + shell_quote(target));
}
}  // namespace

class RecordedFiles : public GraphPrepEndToEnd {
 protected:
  // A kind's kept files of a recording (the data file packed with xz when
  // it is large), read as the evaluation reads them: record times, the three
  // phase voltages (stored as mean squares) and phase 1's status words.
  void load(const std::string &folder, int kind, const char *data, const char *index) {
    const std::string kept = folder + "/meas." + data;
    if (access((kept + ".xz").c_str(), R_OK) == 0)
      unpack(kept + ".xz", file(std::string("meas.") + data));
    else
      writeFile(file(std::string("meas.") + data), readFile(kept));
    writeFile(file(std::string("meas.") + index), readFile(folder + "/meas." + index));
    // The layout is the shipped appendix file of the program folder.
    char programDir[1024] = "";
    GetProjectDir(programDir);
    cvi_set_project_dir((std::string(VELMORA_SOURCE_DIR) + "/config").c_str());
    // The downloaded definition's keys that the preparations read.
    install(0, {{"DeviceType", {"4"}},
                {"MeanInterval", {"19200"}},
                {"MeasureVersion", {"1"}},
                {"Messystem", {"0"}},
                {"CHSensortype1", {"U AUTO 0.02"}},
                {"CHSensortype2", {"U AUTO 0.02"}},
                {"CHSensortype3", {"U AUTO 0.02"}},
                {"CHSensortype4", {"UMP AUTO 1.000000"}},
                {"CHSensortype5", {"I AUTO 0.02"}},
                {"CHSensortype6", {"I AUTO 0.02"}},
                {"CHSensortype7", {"I AUTO 0.02"}},
                {"CHSensortype8", {"IMP AUTO 1.000000"}}});
    const int timeInfo = GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, kind, 1);
    const unsigned short channels[6] = {1, 1, 1, 2, 3, 1};
    results_.assign(6, nullptr);
    char version[kVersionTextSize] = "";
    const int loaded = timeInfo == 0 ? fgetvarname(&index_, "time timelo Urms Urms Urms Status_Urms_32", channels,
                                                   results_.data(), 0.0, 4294967295.0, kind, &records_,
                                                   kVarReadWindow, version)
                                     : -1;
    cvi_set_project_dir(programDir);
    ASSERT_EQ(timeInfo, 0);
    ASSERT_EQ(loaded, 6);
    ASSERT_GT(records_, 0);
    seconds_.assign(static_cast<const uint32_t *>(results_[0]), static_cast<const uint32_t *>(results_[0]) + records_);
    status_.assign(static_cast<const uint32_t *>(results_[5]), static_cast<const uint32_t *>(results_[5]) + records_);
    times(kind, seconds_);
    phases_.clear();
    for (int p = 0; p < 3; p++)
      phases_.emplace_back(static_cast<const float *>(results_[2 + p]),
                           static_cast<const float *>(results_[2 + p]) + records_);
    quantity("Urms", "7900 0.0#[V]#1#", phases_).eval_type = 1;
  }

  int records_ = 0;
  std::vector<uint32_t> seconds_, status_;  // status of phase 1
  std::vector<std::vector<float>> phases_;
};

// The recorded mean values as a probability curve: the classes run from the
// low to the high level, every phase's curve starts at 100 % and ends at 0 %,
// and between the levels it shows the share of the records above the middle
// (counted here from the stored mean squares).
TEST_F(RecordedFiles, TheDipsMeanValuesGiveTheProbabilityOfItsTwoLevels) {
  ASSERT_NO_FATAL_FAILURE(load(kRecordedDip, 6, "MW", "MWI"));
  ASSERT_GE(records_, 500) << "thirty minutes at 3 s";
  std::vector<double> share(3);
  for (int p = 0; p < 3; p++) {
    SCOPED_TRACE("phase " + std::to_string(p + 1));
    int above = 0, firstLow = records_;
    for (int r = 0; r < records_; r++) {
      const double u = std::sqrt(phases_[p][r]);
      above += u > kMiddle;
      if (u < kMiddle && firstLow == records_) firstLow = r;
    }
    // One step down that lasts (one record may straddle it).
    for (int r = 0; r + 1 < firstLow; r++) EXPECT_NEAR(std::sqrt(phases_[p][r]), kHigh, 0.5) << r;
    for (int r = firstLow + 1; r < records_; r++) EXPECT_NEAR(std::sqrt(phases_[p][r]), kLow, 0.5) << r;
    ASSERT_GT(above, 100);
    ASSERT_LT(above, records_ - 100) << "both levels recorded";
    share[p] = 100.0 * above / records_;
  }

  evalfix::RecordPtr curves = evalfix::new_record();
  const uint16_t selection[] = {2};
  ASSERT_EQ(data_prepP(buffer_.get(), selection, curves.get()), 0);
  ASSERT_EQ(curves->count[0], 101);
  const float *x = static_cast<const float *>(curves->values[0]);
  EXPECT_NEAR(x[0], kLow, kLow * 0.005);
  EXPECT_NEAR(x[100], kHigh, kHigh * 0.005);
  for (int p = 1; p <= 3; p++) {
    SCOPED_TRACE("phase " + std::to_string(p));
    ASSERT_EQ(curves->count[p], 101);
    const float *y = static_cast<const float *>(curves->values[p]);
    EXPECT_FLOAT_EQ(y[0], 100.0f);
    EXPECT_NEAR(y[100], 0.0, 1e-6);
    for (int k = 10; k <= 90; k++) EXPECT_NEAR(y[k], share[p - 1], 1.0) << "class " << k;
  }
}

// The recorded 10-minute values folded onto the day (every weekday, the
// maximum): exactly the bins of the recorder's own interval stamps hold a
// value, between the two levels; every other bin is 0. The recording was
// stopped 8 s after its last interval ended, before that interval's RMS
// reached the store: the download keeps it as missing (0, status 1), and its
// bin stays 0 too.
TEST_F(RecordedFiles, TheDipsTenMinuteValuesFillTheBinsOfTheRecordersStamps) {
  ASSERT_NO_FATAL_FAILURE(load(kRecordedDip, 3, "TSH", "TSI"));
  // The recorder's own list: groups with their count of records and the
  // stamps of their first and last record (a stamp is its interval's end).
  const std::string list = readFile(kRecordedDip + "/tsh_list.xml");
  static const std::regex group(
      "<size>(\\d+)</size>\\s*<time>\\s*<begin>\\s*<seconds>(\\d+)</seconds>[\\s\\S]*?<end>\\s*<seconds>(\\d+)</seconds>");
  std::vector<long long> stamps;
  for (auto m = std::sregex_iterator(list.begin(), list.end(), group); m != std::sregex_iterator(); ++m) {
    const long long n = std::stoll((*m)[1]), begin = std::stoll((*m)[2]), end = std::stoll((*m)[3]);
    ASSERT_EQ((end - begin) % 600, 0);
    ASSERT_EQ((end - begin) / 600 + 1, n) << "a record every 10 minutes";
    for (long long stamp = begin; stamp <= end; stamp += 600) stamps.push_back(stamp);
  }
  ASSERT_EQ(stamps.size(), static_cast<size_t>(records_));
  std::set<int> bins;
  for (int r = 0; r < records_; r++) {
    EXPECT_EQ(seconds_[r], stamps[r]) << "the stored stamp is the recorder's";
    if (status_[r] == 0) bins.insert(static_cast<int>((stamps[r] - 600) % 86400 / 600));
  }
  ASSERT_FALSE(bins.empty());

  evalfix::RecordPtr day = evalfix::new_record();
  const uint16_t selection[] = {2};
  const int16_t everyDay[kWeekdays] = {1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(data_prep_day(buffer_.get(), selection, everyDay, day.get(), kDayMaximum), 144);
  for (int p = 1; p <= 3; p++) {
    SCOPED_TRACE("phase " + std::to_string(p));
    ASSERT_EQ(day->count[p], 144);
    const float *v = static_cast<const float *>(day->values[p]);
    for (int b = 0; b < 144; b++) {
      if (bins.count(b)) {
        EXPECT_GE(v[b], kLow * 0.995) << "bin " << b;
        EXPECT_LE(v[b], kHigh * 1.005) << "bin " << b;
      } else {
        EXPECT_EQ(v[b], 0.0f) << "bin " << b;
      }
    }
  }
}

// Ten minutes that the simulated recorder measured at 230 V (its MW files as
// the program downloaded them, and its own replies for the first and last
// group), drawn as the three phase voltages and saved as a text table: one
// row per record inside the zoom range, the first and last at the recorder's
// first and last sample times, every value the diagram's in the column's
// format and within 0.1 % of 230 V.
TEST_F(RecordedFiles, AnMwDiagramIsSavedWithOneRowPerRecord) {
  ASSERT_NO_FATAL_FAILURE(load(kRecorded, 6, "MW", "MWI"));
  const int records = records_;
  ASSERT_GE(records, 150) << "ten minutes at 3 s";
  const uint16_t selection[kGraphChannels] = {2};
  const int panel = gr_prepXt(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(panel), 0);
  ActivateGraphPanel(panel);
  graph_panelstruct *ps = record(panel);
  graph_datastruct *d = last_diagram(panel);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->buffer_count, 4);
  ASSERT_EQ(d->buffers[0].count, records);
  const auto x = [&](int r) {
    double v = 0;
    graph_value_read(d->buffers[0].values, d->attr[2], r, &v);  // attribute 2: the x value type
    return v;
  };

  const std::string target = file("table.txt");
  cvi_test_set_popup_responder([&](const CviPopupShown &, std::string *text) {
    *text = target;
    return 1;
  });
  struct Range {
    int first, last;  // records inside the zoom range
  } ranges[] = {{0, records - 1}, {20, 100}};
  for (const Range &range : ranges) {
    SCOPED_TRACE("records " + std::to_string(range.first) + " to " + std::to_string(range.last));
    ps->zoom_depth = 0;
    ps->zoom_x_min[0] = x(range.first);
    ps->zoom_x_max[0] = x(range.last);
    ASSERT_EQ(data_file(0, 20, EVENT_COMMIT, nullptr, 0, 0), 0);
    std::string text = readFile(target);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::vector<std::string> l = lines(text);
    // The rows are the lines that begin with a date; then the three phases.
    static const std::regex dated("^(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d) +(\\S+) +(\\S+) +(\\S+)$");
    std::vector<std::smatch> rows;
    for (const std::string &line : l) {
      std::smatch m;
      if (std::regex_match(line, m, dated)) rows.push_back(m);
    }
    ASSERT_EQ(rows.size(), static_cast<size_t>(range.last - range.first + 1)) << text.substr(0, 2000);
    for (size_t r = 0; r < rows.size(); r++) {
      for (int b = 1; b <= 3; b++) {
        const float shown = GraphTable_CurveValue(d->buffers[b], range.first + static_cast<int>(r));
        std::string cell = rows[r][1 + b].str();
        EXPECT_EQ(cell, comma_number(shown)) << "row " << r << " phase " << b;
        std::replace(cell.begin(), cell.end(), ',', '.');
        EXPECT_NEAR(std::atof(cell.c_str()), 230.0, 0.23) << "row " << r << " phase " << b;
      }
    }
    if (range.first == 0) {
      const std::vector<std::string> bounds = reply_bounds();
      ASSERT_EQ(bounds.size(), 2u);
      EXPECT_EQ(rows.front()[1].str(), bounds[0]);
      EXPECT_EQ(rows.back()[1].str(), bounds[1]);
    }
  }
  cvi_test_set_popup_responder(nullptr);
}

// Two hours and twenty minutes of 10-minute values the simulated recorder
// measured and the program downloaded (see recorded_uhff/README.md): phase 1
// 230 V with 11.5 V at the fifth harmonic and 2.0 V at 75 Hz, phase 2 220 V,
// phase 3 230 V modulated for a Pst of 1; every input steps from 50 Hz to
// 49.8 Hz at the scenario's 100th minute.
const std::string kRecordedQuantities = std::string(EVALUATION_TEST_DIR) + "/recorded_uhff";

class RecordedQuantities : public RecordedFiles {
 protected:
  void SetUp() override {
    RecordedFiles::SetUp();
    ASSERT_NO_FATAL_FAILURE(load(kRecordedQuantities, 3, "TSH", "TSI"));
    ASSERT_GE(records_, 12) << "two hours of 10-minute values";
    // The program folder of the preparations: the shipped layout and
    // variable lists, and a "program.ini" of the test's own.
    GetProjectDir(programDir_);
    const std::string config = std::string(VELMORA_SOURCE_DIR) + "/config";
    mkdir(file("program").c_str(), 0755);
    mkdir(file("program/VarListDef").c_str(), 0755);
    writeFile(file("program/format2k.dat"), readFile(config + "/format2k.dat"));
    for (const char *list : {"VarList_HarmTSH.csv", "VarList_IntHarmTSH.csv", "VarList_SymTSH.csv", "VarList_FR.csv",
                             "VarList_FlickerTSH.csv"})
      writeFile(file(std::string("program/VarListDef/") + list), readFile(config + "/VarListDef/" + list));
    cvi_set_project_dir(file("program").c_str());
    Vlm695_ResetIniForTests();  // "program.ini" is looked up in the folder once
  }
  void TearDown() override {
    cvi_set_project_dir(programDir_);
    Vlm695_ResetIniForTests();
    if (panel_ > 0) DiscardPanel(panel_);
    RecordedFiles::TearDown();
  }
  template <typename T = float>
  std::vector<T> values(const char *name, int s, size_t perRecord = 1) const {
    const int e = GetInfoBufferFromEvaluationName(buffer_.get(), name);
    EXPECT_GE(e, 0) << name;
    if (e < 0) return {};
    const int count = buffer_->entries[e].slots[s].count;
    EXPECT_EQ(count, records_) << name << " slot " << s;
    return evalfix::slot_values<T>(buffer_.get(), e, s, static_cast<size_t>(count) * perRecord);
  }
  // The scenario's clock starts at midnight and its signal at the daemon's
  // first read, some minutes later at the recorder's factor (under four in
  // this recording: it stored from 00:03:47): the ramp at its 100th minute
  // lies between 01:40 and 01:50 on the recorder's clock. Interval r ends
  // at seconds_[r].
  bool before_ramp(int r) const { return seconds_[r] <= midnight() + 6000; }
  bool after_ramp(int r) const { return seconds_[r] - 600 >= midnight() + 6600; }
  uint32_t midnight() const { return seconds_[0] - seconds_[0] % 86400; }
  // The recording stopped before its last interval's values were stored:
  // the download keeps that interval as missing (status 1).
  bool stored(int r) const { return (status_[r] & 1u) == 0; }

  char programDir_[1024] = "";
  int panel_ = 0;
};

TEST_F(RecordedQuantities, TheFifthHarmonicAndTheInterharmonicOfPhaseOne) {
  panel_ = LoadPanel(0, "EvalSet_.uir", 10);
  ASSERT_GT(panel_, 0);
  buffer_->eval_panel = panel_;
  ASSERT_EQ(0, ob_prep(buffer_.get(), 3, 0, 1e10, 0, 0));
  const std::vector<float> orders = values("URmsValues", 0, 49);
  ASSERT_EQ(orders.size(), static_cast<size_t>(records_) * 49);
  for (int r = 0; r < records_; r++) {
    if (!stored(r)) continue;
    // Stored as mean squares: order 5 is the fourth of orders 2 ... 50.
    EXPECT_NEAR(std::sqrt(orders[r * 49 + 3]), 11.5, 11.5 * 0.01) << "interval " << r;
    EXPECT_LT(std::sqrt(orders[r * 49 + 1]), 0.2) << "no third harmonic, interval " << r;
  }
  const int relative = GetInfoBufferFromEvaluationName(buffer_.get(), "URmsValues_REL");
  ASSERT_GE(relative, 0);
  ASSERT_EQ(0, CalculationOfRelAndAbsValues(buffer_.get(), relative));
  const std::vector<float> percent = values("URmsValues_REL", 0, 49);
  for (int r = 0; r < records_; r++) {
    if (!stored(r)) continue;
    EXPECT_NEAR(std::sqrt(percent[r * 49 + 3]), 5.0, 0.05) << "interval " << r;
  }

  ASSERT_EQ(0, ob_prep(buffer_.get(), 3, 0, 1e10, 0, 1));
  const std::vector<float> groups = values("URmsValues", 0, 51);
  ASSERT_EQ(groups.size(), static_cast<size_t>(records_) * 51);
  for (int r = 0; r < records_; r++) {
    if (!stored(r)) continue;
    // 75 Hz lies in the first interharmonic group of a 50-Hz system.
    EXPECT_NEAR(std::sqrt(groups[r * 51 + 1]), 2.0, 2.0 * 0.02) << "interval " << r;
    EXPECT_LT(std::sqrt(groups[r * 51 + 2]), 0.2) << "interval " << r;
  }
}

TEST_F(RecordedQuantities, TheUnbalanceIsTheNegativeOverThePositiveSequenceOfTheScenario) {
  panel_ = NewPanel(0, "sym", 0, 0, 300, 300);
  for (int c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0); c < 14;) c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0);
  buffer_->eval_panel = panel_;
  ASSERT_EQ(0, symmetr_prep(buffer_.get(), 3, 0, 1e10, 0));
  // The scenario's phasors: 230 V at 0 degrees, 220 V at -120, 230 V at 120.
  const std::complex<double> a = std::polar(1.0, 2 * M_PI / 3);
  const std::complex<double> u1 = std::polar(230.0, 0.0), u2 = std::polar(220.0, -2 * M_PI / 3),
                             u3 = std::polar(230.0, 2 * M_PI / 3);
  const double positive = std::abs(u1 + a * u2 + a * a * u3) / 3, negative = std::abs(u1 + a * a * u2 + a * u3) / 3;
  const double expected = 10000 * negative / positive;
  ASSERT_NEAR(expected, 147.06, 0.01);
  const std::vector<float> ratio = values("Gegen/Mitsyst", 0);
  int checked = 0;
  for (int r = 0; r < records_; r++)
    if (stored(r)) {
      checked++;
      EXPECT_NEAR(ratio[r], expected, expected * 0.002) << "interval " << r;
    }
  EXPECT_GE(checked, 12);
}

TEST_F(RecordedQuantities, TheMeanFrequencyBeforeAndAfterTheRamp) {
  ASSERT_EQ(0, frequenz_prep(buffer_.get(), 3, 0, 1e10, 0));
  const std::vector<float> mean = values("fmean", 0);
  int before = 0, after = 0;
  for (int r = 0; r < records_; r++) {
    if (before_ramp(r)) {
      before++;
      EXPECT_NEAR(mean[r], 50.0, 0.002) << "interval " << r;
    } else if (after_ramp(r) && stored(r)) {
      after++;
      EXPECT_NEAR(mean[r], 49.8, 0.002) << "interval " << r;
    }
  }
  EXPECT_GE(before, 7);
  EXPECT_GE(after, 2);
}

TEST_F(RecordedQuantities, PhaseThreesPstIsOneAndItsPltTheCubicMeanOfTwelve) {
  WriteAppIniFile_Integer("Option", "PltAveraging", 0);
  ASSERT_EQ(0, flicker_prep(buffer_.get(), 3, 0, 1e10, 0));
  const std::vector<float> pst = values("Pst", 2), plt = values("Plt", 2);
  ASSERT_GE(pst.size(), 12u);
  int full = 0;
  for (int r = 1; r < records_; r++)
    if (before_ramp(r)) {
      full++;
      EXPECT_NEAR(pst[r], 1.0, 0.05) << "interval " << r;
    }
  EXPECT_GE(full, 6);
  // Phase 2 is steady; phase 1's interharmonic beats with the fundamental
  // at 25 Hz, a flicker of its own.
  const std::vector<float> steady = values("Pst", 1);
  for (int r = 0; r < records_; r++) {
    if (!before_ramp(r)) continue;
    EXPECT_LT(steady[r], 0.1) << "interval " << r;
  }
  double cubes = 0;
  for (int r = 0; r < 12; r++) cubes += std::pow(static_cast<double>(pst[r]), 3);
  const double expected = std::cbrt(cubes / 12);
  EXPECT_NEAR(plt[0], expected, expected * 1e-6);
}

// The harmonics' bar spectrum of the recording drawn: phase 1's order-5 bar
// reaches the row of 11.5 V and no higher.
TEST_F(RecordedQuantities, TheSpectrumShowsTheFifthAtItsHeight) {
  evalPanel_ = LoadPanel(0, "EvalSet_.uir", 10);
  ASSERT_GT(evalPanel_, 0);
  buffer_->eval_panel = evalPanel_;
  ASSERT_EQ(0, ob_prep(buffer_.get(), 3, 0, 1e10, 0, 0));
  const int entry = GetInfoBufferFromEvaluationName(buffer_.get(), "URmsValues");
  ASSERT_GE(entry, 0);
  const uint16_t selection[kGraphChannels] = {static_cast<uint16_t>(entry)};
  const int panel = gr_prepRmsBar(0, buffer_.get(), selection);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(panel), 0);
  graph_datastruct *d = last_diagram(panel);
  ASSERT_NE(d, nullptr);
  // Buffer 0 holds the orders 2 ... 50, buffer 1 phase 1's bars.
  ASSERT_GE(d->buffer_count, 2);
  ASSERT_EQ(d->buffers[1].count, 49);
  ASSERT_EQ(d->buffers[1].element_size, 4);
  EXPECT_NEAR(static_cast<const float *>(d->buffers[1].values)[3], 11.5, 11.5 * 0.01);

  const PlotMap map = plot_map(panel, d);
  ASSERT_GT(map.xMax, map.xMin);
  ASSERT_GT(map.yMax, map.yMin);
  const int graphTop = map.graphTop, areaTop = map.areaTop, areaHeight = map.areaHeight;
  auto column = [&](double x) { return map.column(x); };
  auto row = [&](double v) { return map.row(v); };
  const std::string png = file("spectrum.png");
  ASSERT_EQ(cvi_render_panel_png(panel, png.c_str()), 0);
  cairo_surface_t *image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  // Phase 1's bar at order 5: the column of its colour between orders 4.5
  // and 5.5 that holds the most of it, drawn from the zero row up to the
  // row of 11.5 V, where its point marker (three pixels each way) sits.
  const int colour = d->plot_styles[1].colour;
  int barColumn = -1, most = 0;
  for (int x = column(4.5); x <= column(5.5); x++) {
    int n = 0;
    for (int y = graphTop + areaTop; y < graphTop + areaTop + areaHeight; y++) n += pixel(image, x, y) == colour;
    if (n > most) most = n, barColumn = x;
  }
  ASSERT_GE(barColumn, 0) << "no bar between orders 4.5 and 5.5";
  const int top = row(11.5), zero = row(0.0);
  ASSERT_GT(zero - top, 100) << "a bar tall enough to tell";
  std::string gaps;
  for (int y = top + 4; y < zero; y++)
    if (pixel(image, barColumn, y) != colour) gaps += " " + std::to_string(y);
  EXPECT_EQ(gaps, "") << "rows of the bar not drawn";
  for (int y = graphTop + areaTop; y < top - 4; y++)
    EXPECT_NE(pixel(image, barColumn, y), colour) << "drawn above its height at row " << y;
  cairo_surface_destroy(image);
}

// Day files of the unbalance: the recorder keeps each day's positive,
// negative and zero sequences as 144 ten-minute mean squares (no status
// words); the shipped day list marks them squared day vectors, so the
// ratios are taken of their roots and the loader shows them in volts.
class DayUnbalance : public RecordedFiles {
 protected:
  void TearDown() override {
    if (!programDir_.empty()) {
      cvi_set_project_dir(programDir_.c_str());
      Vlm695_ResetIniForTests();
    }
    if (panel_ > 0) DiscardPanel(panel_);
    RecordedFiles::TearDown();
  }
  // The kept day files of the folder through the shipped layout and day
  // list, prepared as the unbalance evaluation prepares them.
  void prepare(const std::string &folder) {
    ASSERT_NO_FATAL_FAILURE(load(folder, 1, "TD", "TDI"));
    char dir[1024] = "";
    GetProjectDir(dir);
    programDir_ = dir;
    const std::string config = std::string(VELMORA_SOURCE_DIR) + "/config";
    mkdir(file("program").c_str(), 0755);
    mkdir(file("program/VarListDef").c_str(), 0755);
    writeFile(file("program/format2k.dat"), readFile(config + "/format2k.dat"));
    writeFile(file("program/VarListDef/VarList_SymTD.csv"), readFile(config + "/VarListDef/VarList_SymTD.csv"));
    cvi_set_project_dir(file("program").c_str());
    Vlm695_ResetIniForTests();
    panel_ = NewPanel(0, "sym", 0, 0, 300, 300);
    for (int c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0); c < 14;) c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0);
    buffer_->eval_panel = panel_;
    ASSERT_EQ(0, symmetr_prep(buffer_.get(), 1, 0, 1e10, 0));
  }
  // The 144 values of every day record of the entry's first slot.
  std::vector<float> day_values(const char *name) const {
    const int e = GetInfoBufferFromEvaluationName(buffer_.get(), name);
    EXPECT_GE(e, 0) << name;
    if (e < 0) return {};
    EXPECT_EQ(buffer_->entries[e].slots[0].count, records_ * 144) << name;
    if (buffer_->entries[e].slots[0].count != records_ * 144) return {};
    return evalfix::slot_values<float>(buffer_.get(), e, 0, static_cast<size_t>(records_) * 144);
  }

  std::string programDir_;
  int panel_ = 0;
};

// Phasors as (rms, degrees); the symmetrical components of three of them.
struct Phasors {
  double rms[3], degrees[3];
};
struct Sequences {
  double positive, negative, zero;
};
Sequences sequences_of(const Phasors &p) {
  const std::complex<double> a = std::polar(1.0, 2 * M_PI / 3);
  std::complex<double> x[3];
  for (int k = 0; k < 3; k++) x[k] = std::polar(p.rms[k], p.degrees[k] * M_PI / 180);
  return {std::abs(x[0] + a * x[1] + a * a * x[2]) / 3, std::abs(x[0] + a * a * x[1] + a * x[2]) / 3,
          std::abs(x[0] + x[1] + x[2]) / 3};
}

// Two days the Python writer lays out as the recorder stores them: the first
// with a few measured positions and a negative sequence growing over the
// day, the second with all 144 at another unbalance. Every ratio is
// 10000 x |X2| / |X1| (and |X0| / |X1|) of the phasors, an unmeasured position
// 0; the loader shows the positive sequence in volts, ten minutes apart.
TEST_F(DayUnbalance, TheRatiosOfWrittenDaysAreThoseOfTheirPhasors) {
  const uint32_t firstEnd = 1767571200u;  // 2026-01-05 00:00 UTC
  const double step = 0.1;                // volts off phase 2 per position on the first day
  const Phasors voltage1 = {{230, 220, 230}, {0, -120, 120}}, voltage2 = {{230, 230, 225}, {0, -118, 121}};
  const Phasors current = {{10, 9, 10}, {-30, -150, 90}};
  const std::vector<int> firstFilled = {1, 2, 3, 70, 143};
  const auto json_phasors = [](const Phasors &p) {
    std::string t = "[";
    for (int k = 0; k < 3; k++)
      t += (k ? ", [" : "[") + std::to_string(p.rms[k]) + ", " + std::to_string(p.degrees[k]) + "]";
    return t + "]";
  };
  std::string filledAll;
  for (int m = 0; m < 144; m++) filledAll += (m ? ", " : "") + std::to_string(m);
  std::string filledFirst;
  for (size_t i = 0; i < firstFilled.size(); i++) filledFirst += (i ? ", " : "") + std::to_string(firstFilled[i]);
  mkdir(file("written").c_str(), 0755);
  const std::string spec =
      "{\"format2k\": " + json_text(std::string(VELMORA_SOURCE_DIR) + "/config/format2k.dat") +
      ", \"data\": " + json_text(file("written/meas.TD")) + ", \"index\": " + json_text(file("written/meas.TDI")) +
      ", \"stored\": " + std::to_string(firstEnd + 86400) + ", \"days\": [{\"end\": " + std::to_string(firstEnd) +
      ", \"filled\": [" + filledFirst + "], \"voltage\": " + json_phasors(voltage1) +
      ", \"current\": " + json_phasors(current) + ", \"step\": " + std::to_string(step) +
      "}, {\"end\": " + std::to_string(firstEnd + 86400) + ", \"filled\": [" + filledAll +
      "], \"voltage\": " + json_phasors(voltage2) + ", \"current\": " + json_phasors(current) + "}]}";
  writeFile(file("spec.json"), spec);
  run("python3 " + shell_quote(std::string(EVALUATION_TEST_DIR) + "/day_unbalance_file.py") + " " +
      shell_quote(file("spec.json")));
  ASSERT_NO_FATAL_FAILURE(prepare(file("written")));
  ASSERT_EQ(records_, 2);

  const std::vector<float> negative = day_values("Gegen/Mitsyst"), zero = day_values("Null/Mitsyst");
  const std::vector<float> currentNegative = day_values("IGegen/Mitsyst");
  ASSERT_EQ(negative.size(), 288u);
  ASSERT_EQ(zero.size(), 288u);
  ASSERT_EQ(currentNegative.size(), 288u);
  const Sequences i = sequences_of(current);
  for (int k = 0; k < 288; k++) {
    const int m = k % 144;
    const bool measured = k >= 144 || std::count(firstFilled.begin(), firstFilled.end(), m) > 0;
    if (!measured) {
      EXPECT_EQ(negative[k], 0.0f) << "position " << k;
      EXPECT_EQ(currentNegative[k], 0.0f) << "position " << k;
      continue;
    }
    Phasors v = k < 144 ? voltage1 : voltage2;
    if (k < 144) v.rms[1] -= step * m;
    const Sequences u = sequences_of(v);
    EXPECT_NEAR(negative[k], 10000 * u.negative / u.positive, 10000 * u.negative / u.positive * 1e-4)
        << "position " << k;
    EXPECT_NEAR(zero[k], 10000 * u.zero / u.positive, 10000 * u.zero / u.positive * 1e-4) << "position " << k;
    EXPECT_NEAR(currentNegative[k], 10000 * i.negative / i.positive, 10000 * i.negative / i.positive * 1e-4)
        << "position " << k;
  }
  // The first day's growing unbalance: 147 at position 1, more later.
  EXPECT_NEAR(negative[1], 10000 * sequences_of({{230, 219.9, 230}, {0, -120, 120}}).negative /
                               sequences_of({{230, 219.9, 230}, {0, -120, 120}}).positive,
              0.1);
  EXPECT_GT(negative[143], negative[70]);

  // Drawn, the positive sequence is its root, in volts, ten minutes apart.
  const int positive = GetInfoBufferFromEvaluationName(buffer_.get(), "rotsyst1");
  ASSERT_GE(positive, 0);
  gr_prep_data record{};
  record.curve_count = 2;
  record.file_type_kind = 1;
  ASSERT_EQ(0, LoadDataForEvaluation(buffer_.get(), &record, positive, nullptr, 1, 0, 0));
  ASSERT_EQ(record.count[1], 288);
  const float *y = static_cast<const float *>(record.values[1]);
  const double *x = record.times[1];
  ASSERT_NE(y, nullptr);
  ASSERT_NE(x, nullptr);
  EXPECT_NEAR(y[144 + 5], sequences_of(voltage2).positive, 1e-3);
  EXPECT_NEAR(y[143], sequences_of({{230, 220 - step * 143, 230}, {0, -120, 120}}).positive, 1e-3);
  EXPECT_EQ(y[0], 0.0f);
  for (int k : {1, 143, 145}) EXPECT_NEAR(x[k] - x[k - 1], 600.0, 1e-6) << "position " << k;
  EXPECT_NEAR(x[144] - x[0], 86400.0, 1e-6);
  for (int s = 1; s < kPrepCurves; s++) {
    std::free(record.values[s]);
    std::free(record.times[s]);
    std::free(record.status[s]);
  }
}

// A day the simulated recorder measured from its start on an unbalanced
// supply and the program downloaded (see recorded_td/README.md): phase 1
// 230 V at 0 degrees, phase 2 220 V at -120, phase 3 230 V at 120. Every
// ten-minute position of the whole day shows 10000 x |U2| / |U1| of the
// scenario's phasors, and the positive sequence is |U1| in volts.
TEST_F(DayUnbalance, TheRecordedDaysUnbalanceIsThatOfTheScenario) {
  ASSERT_NO_FATAL_FAILURE(prepare(std::string(EVALUATION_TEST_DIR) + "/recorded_td"));
  ASSERT_GE(records_, 1);
  const Sequences u = sequences_of({{230, 220, 230}, {0, -120, 120}});
  const double expected = 10000 * u.negative / u.positive, zero = 10000 * u.zero / u.positive;
  ASSERT_NEAR(expected, 147.06, 0.01);
  const std::vector<float> negative = day_values("Gegen/Mitsyst"), zeroRatio = day_values("Null/Mitsyst");
  const std::vector<float> positive = day_values("rotsyst1");
  ASSERT_EQ(negative.size(), static_cast<size_t>(records_) * 144);
  int measured = 0;
  for (size_t k = 0; k < negative.size(); k++) {
    if (positive[k] == 0.0f) continue;  // a position before the recording began
    measured++;
    EXPECT_NEAR(std::sqrt(positive[k]), u.positive, u.positive * 0.002) << "position " << k;
    EXPECT_NEAR(negative[k], expected, expected * 0.002) << "position " << k;
    EXPECT_NEAR(zeroRatio[k], zero, zero * 0.002) << "position " << k;
  }
  EXPECT_GE(measured, 144) << "a whole day of ten-minute positions";
}

namespace {

// Each recorded quantity drawn over time names its unit on its value axis,
// the caption a person reads beside the numbers: "[Hz]" for the frequency,
// "[V]" for a voltage, "[%]" for the unbalance without an SI prefix (the
// currents' unbalance of this recording is near zero, which would make it
// "m%"), and no brackets for the flicker, which has no unit (an empty "[]",
// or a bare prefix "[u]" for the currents' near-zero flicker, before).
TEST_F(RecordedQuantities, ValueAxesCarryTheUnitOfTheirQuantity) {
  evalPanel_ = LoadPanel(0, "EvalSet_.uir", 10);
  ASSERT_GT(evalPanel_, 0);
  buffer_->eval_panel = evalPanel_;
  struct Case {
    int (*prepare)(InfoBuffer *);
    const char *entry, *unit;  // unit: the caption's ending, or "" for none
  } cases[] = {
      {[](InfoBuffer *b) { return frequenz_prep(b, 3, 0, 1e10, 0); }, "fmean", "[Hz]"},
      {[](InfoBuffer *b) { return symmetr_prep(b, 3, 0, 1e10, 0); }, "rotsyst1", "[V]"},
      {[](InfoBuffer *b) { return symmetr_prep(b, 3, 0, 1e10, 0); }, "Gegen/Mitsyst", "[%]"},
      {[](InfoBuffer *b) { return symmetr_prep(b, 3, 0, 1e10, 0); }, "IGegen/Mitsyst", "[%]"},
      {[](InfoBuffer *b) { return flicker_prep(b, 3, 0, 1e10, 0); }, "Pst", ""},
      {[](InfoBuffer *b) { return flicker_prep(b, 3, 0, 1e10, 0); }, "IPst", ""},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(0, c.prepare(buffer_.get())) << c.entry;
    const int e = GetInfoBufferFromEvaluationName(buffer_.get(), c.entry);
    ASSERT_GE(e, 0) << c.entry;
    const uint16_t selection[kGraphChannels] = {static_cast<uint16_t>(e)};
    const int panel = gr_prepXt(0, buffer_.get(), selection);
    ASSERT_GT(panel, 0) << c.entry;
    ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(panel), 0) << c.entry;
    char caption[256] = "";
    GetCtrlAttribute(panel, kGrGraph, ATTR_YNAME, caption);
    const std::string y = caption;
    if (*c.unit) {
      ASSERT_GE(y.size(), std::strlen(c.unit)) << c.entry;
      EXPECT_EQ(y.substr(y.size() - std::strlen(c.unit)), c.unit) << c.entry << ": \"" << y << "\"";
    } else {
      EXPECT_EQ(y.find('['), std::string::npos) << c.entry << ": \"" << y << "\"";
    }
    DiscardPanel(panel);
  }
}

}  // namespace
