// The transfer panel against a first-generation recorder whose disk is a
// share folder and whose mailbox is answered by a scripted recorder: the
// opening and its refusals, the span selection, the expected amount, the
// copy button and closing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "cvi_display.h"
#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "cvi_timebase.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "definition/tests/definition_fixture.h"
#include "download/tests/scripted_recorder.h"
#include "evaluation/file_type_chooser.h"
#include "link/mailbox_channel.h"
#include "link/remote_files.h"
#include "shell/cfg.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "transfer/transf.h"

namespace {

const char *const kTransferFilesScript = "../../transfer/tests/transfer_files.py";

class TransferPanelTest : public DefinitionTest {
 protected:
  void SetUp() override {
    DefinitionTest::SetUp();
    // A template with the measurement version, so the written copy keeps it.
    useTemplateText(data("template.def") + "MeasureVersion\r\n0\r\n");
    loadMainWindow();
    if (!PanelCollection_Exists()) PanelCollection_Create();
    Transfer_RegisterCallbacks();
    setkomm(0);
    share_ = file("k618");
    komm_ = share_ + "/komm";
    mkdir(share_.c_str(), 0755);
    mkdir(komm_.c_str(), 0755);
    mkdir(file("dst").c_str(), 0755);
    WriteAppIniFile("Shares", "k618_02", share_.c_str(), 0);
    writeFile(file("Test.cfg"), "NrOfFiletypes\n3\nFiletype1\nEN IEN K31CX2\nFiletype2\nMW IMW K31CX2\n"
                                "Filetype3\nTN ITN K31CX2\n");
    ASSERT_EQ(FileTypenInitialisieren("Test.cfg"), 0);
    connectAs(1, "\\\\k618_02\\komm");
    cvi_clock_set_virtual(1);
  }
  void TearDown() override {
    if (int panel = PanelCollection_ExistPanel("TRANSFER")) Transfer_Pan_Close(panel, 9, EVENT_COMMIT, nullptr, 0, 0);
    FileTypenDeInitialisieren();
    setkomm(0);
    DefinitionTest::TearDown();
  }

  // The recorder's definition, with extra text after the template's keys.
  std::string useDefinition(const std::string &extra = "MeasureVersion\r\n7\r\n") {
    std::string text = data("template.def") + extra + std::string(1, '\0');
    writeFile(komm_ + "/M.def", text);
    return "OK M.def " + std::to_string(text.size());
  }

  // MW source files from the Python builder: three groups of 600 s; the
  // second one's trailing word may be given.
  void useSourceFiles(const std::string &secondTrail = "") {
    std::string spec =
        "{\"versioned\": false, \"groups\": ["
        "{\"n\": 1, \"len\": 100, \"b\": 1000000, \"e\": 1000600, \"bs\": 3000007, \"es\": 3001807},"
        "{\"n\": 2, \"len\": 120, \"b\": 1000600, \"e\": 1001200, \"bs\": 3001807, \"es\": 3003607" +
        (secondTrail.empty() ? std::string() : ", \"trail\": " + secondTrail) + "},"
        "{\"n\": 3, \"len\": 140, \"b\": 1001200, \"e\": 1001800, \"bs\": 3003607, \"es\": 3005407}]}";
    spec_ = spec;
    run_python(kTransferFilesScript, "source " + shell_quote(komm_ + "/M.IMW") + " " + shell_quote(komm_ + "/M.MW") +
                                         " " + shell_quote(spec));
  }

  int panel() { return PanelCollection_ExistPanel("TRANSFER"); }
  std::string first_line(int control) {
    std::string all = text(control);
    return all.substr(0, all.find('\n'));
  }
  std::string text(int control) {
    char buffer[512] = "";
    GetCtrlVal(panel(), control, buffer);
    return buffer;
  }
  // The titles shown, as message numbers where they are the transfer's.
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto &p : cvi_test_popups()) out.push_back(number_of(p.title));
    return out;
  }
  static std::string number_of(const std::string &text) {
    for (int i = 1; i <= 63; i++) {
      char number[8];
      std::snprintf(number, sizeof number, "67.%03d", i);
      if (text == LRST(static_cast<float>(67.0 + i / 1000.0))) return number;
    }
    return text;
  }

  std::string share_, komm_, spec_;
};

TEST_F(TransferPanelTest, ARefusalOfTheRecorderShowsItsMessage) {
  ScriptedRecorder recorder(komm_, {"NOK No measurement found"});
  EXPECT_EQ(Transfer_Proc(0, "", ""), -1);
  EXPECT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), -1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"67.002", "67.004"}));
  EXPECT_EQ(number_of(cvi_test_popups()[0].message), "67.003");  // a first-generation recorder: the program's text
  EXPECT_EQ(recorder.commands, (std::vector<std::string>{"GETDEFNAME", "GETDEFNAME"}));
}

TEST_F(TransferPanelTest, TheDestinationIsCheckedAndRemembered) {
  std::string reply = useDefinition();
  ScriptedRecorder recorder(komm_, {reply});
  char programDir[512];
  GetProjectDir(programDir);
  // Cancel at once.
  cvi_test_queue_popup_answer(0, "");
  EXPECT_EQ(Transfer_Proc(0, "", ""), -1);
  // The recorder's folder, then the program folder, then a folder without
  // the measurement's version: refused, but remembered.
  writeFile(file("dst/M.def"), data("template.def"));
  cvi_test_queue_popup_answer(1, (share_ + "/komm/M.def").c_str());
  cvi_test_queue_popup_answer(1, "");
  cvi_test_queue_popup_answer(1, (std::string(programDir) + "/M.def").c_str());
  cvi_test_queue_popup_answer(1, "");
  cvi_test_queue_popup_answer(1, file("dst/M.def").c_str());
  cvi_test_queue_popup_answer(1, "");
  EXPECT_EQ(Transfer_Proc(0, "", ""), -1);
  char remembered[512] = "";
  ReadAppIniFile("TRANSFER", "LastTransferDestination", remembered, "", 0);
  EXPECT_EQ(std::string(remembered), file("dst"));
  std::vector<std::string> shown;
  for (const std::string &t : titles())
    if (t.rfind("67.", 0) == 0) shown.push_back(t);
  EXPECT_EQ(shown, (std::vector<std::string>{"67.008", "67.008", "67.009", "67.008", "67.011", "67.008", "67.014"}));
  EXPECT_EQ(panel(), 0);
}

// The destination is a name typed into the file selection: the chosen
// definition's folder is the destination folder, a copy of the same
// measurement already there is no "measurement of another version", and a
// name typed in new folders makes them, the definition's extension added.
TEST_F(TransferPanelTest, TheDestinationIsTheNameTypedInAnExistingOrNewFolder) {
  struct Case {
    std::string typed, folder, definition;
  } cases[] = {
      {file("dst/M.def"), file("dst"), file("dst/M.def")},
      {file("dst") + "/copy", file("dst"), file("dst/copy.def")},
      {file("new/day/M"), file("new/day"), file("new/day/M.def")},
  };
  for (const Case &c : cases) {
    std::string reply = useDefinition();
    writeFile(file("dst/M.def"), data("template.def") + "MeasureVersion\r\n7\r\n");
    ScriptedRecorder recorder(komm_, {reply});
    cvi_test_clear_popups();
    cvi_test_queue_popup_answer(1, c.typed.c_str());
    ASSERT_EQ(Transfer_Proc(0, "", ""), 0) << c.typed;
    EXPECT_EQ(std::string(Transfer_State().targetpath), c.folder) << c.typed;
    EXPECT_EQ(std::string(Transfer_State().tgtdefname), c.definition) << c.typed;
    EXPECT_EQ(titles(), std::vector<std::string>{"67.008"}) << c.typed;
    struct stat st {};
    EXPECT_EQ(stat(c.folder.c_str(), &st), 0) << c.typed;
    Transfer_Pan_Close(panel(), 9, EVENT_COMMIT, nullptr, 0, 0);
  }
  // The chooser of an OK button with the extension restricted and new
  // folders allowed, its proposed name the measurement's definition.
  const std::vector<CviPopupShown> shown = cvi_test_popups();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].kind, "file");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_NE(shown[0].message.find("|M.def"), std::string::npos) << shown[0].message;
}

TEST_F(TransferPanelTest, MeasurementVersionsAreCompared) {
  struct Case {
    std::string source, destination;
    int result;
  };
  std::string far = std::string(520, ' ') + "\r\nMeasureVersion\r\n7\r\n";
  const Case cases[] = {
      {"", "", -1},                      // a destination without the key refuses, whatever the source
      {far, far, 0},                     // found past the first 260 bytes
      {"MeasureVersion\r\n8\r\n", far, -1},
  };
  for (const Case &c : cases) {
    std::string reply = useDefinition(c.source);
    writeFile(file("dst/M.def"), data("template.def") + c.destination);
    ScriptedRecorder recorder(komm_, {reply});
    cvi_test_clear_popups();
    EXPECT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), c.result);
    if (c.result < 0) {
      EXPECT_EQ(titles(), std::vector<std::string>{"67.014"});
    }
    if (int p = panel()) Transfer_Pan_Close(p, 9, EVENT_COMMIT, nullptr, 0, 0);
  }
}

TEST_F(TransferPanelTest, AFailedDefinitionReadDoesNotBlockTheNext) {
  std::string reply = useDefinition();
  {
    ScriptedRecorder recorder(komm_, {"OK M.def 0 1 1 1 1"});
    EXPECT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), -1);
    EXPECT_EQ(titles(), std::vector<std::string>{"67.015"});
  }
  ScriptedRecorder recorder(komm_, {reply});
  EXPECT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  EXPECT_STREQ(g_DefFileName, file("dst/M.def").c_str());
}

TEST_F(TransferPanelTest, AvailabilityFlagsDimTheirKinds) {
  std::string reply = useDefinition();
  struct Case {
    std::string flags;
    int mwDimmed, tnDimmed;
  };
  const Case cases[] = {{" 1 0 1 0", 1, 1}, {" 1 1 0 1", 0, 0}, {" 1 1 1 0", 0, 1}, {" 0 0 0 0", 0, 0}, {"", 0, 0}};
  for (const Case &c : cases) {
    ScriptedRecorder recorder(komm_, {reply + c.flags});
    ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0) << c.flags;
    FileTypeChoose *chooser = FileTypeChooser_Current();
    int dimmed[3] = {};
    for (int row = 0; row < 3; row++) GetCtrlAttribute(panel(), chooser->rowButtons[row], ATTR_DIMMED, &dimmed[row]);
    EXPECT_EQ(dimmed[0], 0) << c.flags;
    EXPECT_EQ(dimmed[1], c.mwDimmed) << c.flags;
    EXPECT_EQ(dimmed[2], c.tnDimmed) << c.flags;
    Transfer_Pan_Close(panel(), 9, EVENT_COMMIT, nullptr, 0, 0);
  }
}

TEST_F(TransferPanelTest, TheCopyBringsTheSpanAndARepeatOnlyTheDefinition) {
  useSourceFiles();
  ScriptedRecorder recorder(komm_, {useDefinition()});
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int p = panel();
  ASSERT_GT(p, 0);
  // The source spans as loaded, and the expected amount over groups 1 and 2.
  const IndexDatKind *mw = Transfer_State().source->kind[6];
  ASSERT_NE(mw, nullptr);
  ASSERT_EQ(mw->entries[2].group, 3);
  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
  EXPECT_LE(lo, mw->entries[0].begin);
  EXPECT_GE(hi, mw->entries[2].end);
  ASSERT_EQ(SetGraphCursor(p, kTransferGraph, 1, mw->entries[0].begin, 1.0), 0);
  ASSERT_EQ(SetGraphCursor(p, kTransferGraph, 2, mw->entries[1].end - 1.0, 1.0), 0);
  TransferPosCursor(p, kTransferGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(first_line(kTransferExpected), "220");
  EXPECT_EQ(Transfer_State().expected, 2);

  ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
  cvi_test_run_until_idle();
  run_python(kTransferFilesScript,
             "expect " + shell_quote(file("want.idx")) + " " + shell_quote(file("want.dat")) + " " +
                 shell_quote("[{\"spec\": " + spec_ + ", \"lower\": 1000000, \"upper\": 1001199}]"));
  EXPECT_EQ(readFile(file("dst/M.MW")), readFile(file("want.dat")));
  EXPECT_EQ(readFile(file("dst/M.IMW")), readFile(file("want.idx")));
  EXPECT_TRUE(readFile(file("dst/M.def")).find("MeasureVersion") != std::string::npos);
  // What is still missing over the span: nothing. What the copy brought,
  // groups 1 and 2 of 100 and 120 bytes, stands on the line the one-line
  // box shows, although the copy ended before any progress step was due.
  EXPECT_EQ(first_line(kTransferExpected), "0");
  EXPECT_EQ(first_line(kTransferDone), "220");

  std::string data = readFile(file("dst/M.MW")), index = readFile(file("dst/M.IMW"));
  ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(readFile(file("dst/M.MW")), data);
  EXPECT_EQ(readFile(file("dst/M.IMW")), index);
  EXPECT_EQ(first_line(kTransferDone), "0") << "a repeat brings nothing";

  // Closing for a first-generation recorder sends nothing more.
  size_t sent = recorder.commands.size();
  Transfer_Pan_Close(p, 9, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(recorder.commands.size(), sent);
  EXPECT_EQ(panel(), 0);
}

TEST_F(TransferPanelTest, TheSpanFollowsPresetsTypedTimesZoomAndTheFullSpanToggle) {
  useSourceFiles();
  ScriptedRecorder recorder(komm_, {useDefinition()});
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int p = panel();
  struct Preset {
    int item;
    const char *start, *end;
  };
  const Preset presets[] = {{3, "1.2.2024 0:0:0", "8.2.2024 0:0:0"},
                            {0, "31.12.2023 23:55:0", "1.1.2024 0:5:0"},
                            {1, "28.2.2024 23:30:0", "29.2.2024 0:30:0"},
                            {2, "31.12.2024 12:0:0", "1.1.2025 12:0:0"}};
  for (const Preset &c : presets) {
    char end[64];
    ASSERT_EQ(Transfer_PresetEnd(c.start, c.item, end, sizeof end), 0);
    EXPECT_STREQ(end, c.end);
  }
  int mode = 0;
  double amin = 0, amax = 0, x = 0, y = 0;
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &amin, &amax);
  // Invalid texts are rewritten from the cursors.
  double c1 = 0, c2 = 0;
  GetGraphCursor(p, kTransferGraph, 1, &c1, &y);
  GetGraphCursor(p, kTransferGraph, 2, &c2, &y);
  EXPECT_EQ(set_cursor_from_transferstring(p, kTransferStart, "31.2.2024 0:0:0", "1.3.2024 0:0:0"), -1);
  EXPECT_EQ(set_cursor_from_transferstring(p, kTransferStart, "2.3.2024 0:0:0", "1.3.2024 0:0:0"), -1);
  EXPECT_NE(text(kTransferStart), "2.3.2024 0:0:0");
  GetGraphCursor(p, kTransferGraph, 1, &x, &y);
  EXPECT_EQ(x, c1);

  // Enter in the start text applies both and moves on to the end text.
  ASSERT_EQ(SetActiveCtrl(p, kTransferStart), 0);
  EXPECT_EQ(tran_conv_time(p, kTransferStart, EVENT_KEYPRESS, nullptr, VAL_ENTER_VKEY, 0), 1);
  EXPECT_EQ(GetActiveCtrl(p), kTransferEnd);
  int caret = -1;
  GetCtrlAttribute(p, kTransferEnd, ATTR_TEXT_SELECTION_START, &caret);
  EXPECT_EQ(caret, static_cast<int>(text(kTransferEnd).size()));

  // The zoom ring: a span over 80 % keeps the range but advances the level.
  SetGraphCursor(p, kTransferGraph, 1, amin, 1.0);
  SetGraphCursor(p, kTransferGraph, 2, amax, 1.0);
  Transfer_zoom_in(p, 4, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(Transfer_State().zoomLevel, 1);
  double lo = 0, hi = 0;
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
  EXPECT_EQ(lo, amin);
  EXPECT_EQ(hi, amax);
  SetGraphCursor(p, kTransferGraph, 1, amin + 100, 1.0);
  SetGraphCursor(p, kTransferGraph, 2, amin + 200, 1.0);
  Transfer_zoom_in(p, 4, EVENT_COMMIT, nullptr, 0, 0);
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, amin + 90);
  EXPECT_DOUBLE_EQ(hi, amin + 210);
  Transfer_zoom_out(p, 5, EVENT_COMMIT, nullptr, 0, 0);
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
  EXPECT_EQ(lo, amin);
  EXPECT_EQ(hi, amax);
  Transfer_view_all(p, 6, EVENT_COMMIT, nullptr, 0, 0);
  Transfer_zoom_out(p, 5, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(Transfer_State().zoomLevel, 9);

  // Typed times beyond the data put the cursors on the axis limits.
  EXPECT_EQ(set_cursor_from_transferstring(p, kTransferStart, "1.1.1970 0:0:1", "1.1.2030 0:0:0"), 0);
  GetGraphCursor(p, kTransferGraph, 1, &x, &y);
  EXPECT_EQ(x, amin);
  GetGraphCursor(p, kTransferGraph, 2, &x, &y);
  EXPECT_EQ(x, amax);
  // Years past the time base's end (February 2036) stand for the end too,
  // they do not wrap round to a time before the start.
  SetGraphCursor(p, kTransferGraph, 2, amin + 200, 1.0);
  EXPECT_EQ(set_cursor_from_transferstring(p, kTransferStart, "1.1.2001 0:0:0", "1.1.2099 0:0:0"), 0);
  GetGraphCursor(p, kTransferGraph, 2, &x, &y);
  EXPECT_EQ(x, amax);
  EXPECT_EQ(set_cursor_from_transferstring(p, kTransferStart, "1.1.2099 0:0:0", "2.1.2099 0:0:0"), -1);

  // Two full-span clicks without a cursor move give the span back.
  SetGraphCursor(p, kTransferGraph, 1, amin + 100, 1.0);
  SetGraphCursor(p, kTransferGraph, 2, amin + 200, 1.0);
  Transfer_TimeMax(p, 0, EVENT_LEFT_CLICK, nullptr, 0, 0);
  GetGraphCursor(p, kTransferGraph, 1, &x, &y);
  EXPECT_EQ(x, amin);
  Transfer_TimeMax(p, 0, EVENT_LEFT_CLICK, nullptr, 0, 0);
  GetGraphCursor(p, kTransferGraph, 1, &x, &y);
  EXPECT_EQ(x, amin + 100);
  GetGraphCursor(p, kTransferGraph, 2, &x, &y);
  EXPECT_EQ(x, amin + 200);
}

// The full-span toggle is a button of the panel as the user meets it: a
// click puts the cursors on the whole recorded span and refreshes the span
// texts; a second click, no cursor moved, brings the span marked before.
TEST_F(TransferPanelTest, TheFullSpanButtonTogglesTheCursorsOverTheRecordedSpan) {
  useSourceFiles();
  ScriptedRecorder recorder(komm_, {useDefinition()});
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int p = panel();
  int mode = 0, top = 0, left = 0;
  double amin = 0, amax = 0, x = 0, y = 0;
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &amin, &amax);
  // The MW groups cover 1000000 to 1001800 s of the first-generation clock.
  ASSERT_LT(amin, amax);
  SetGraphCursor(p, kTransferGraph, 1, amin + 100, 1.0);
  SetGraphCursor(p, kTransferGraph, 2, amin + 200, 1.0);
  GetCtrlAttribute(p, kTransferTimeMax, ATTR_TOP, &top);
  GetCtrlAttribute(p, kTransferTimeMax, ATTR_LEFT, &left);
  ASSERT_EQ(cvi_input_click(p, kTransferTimeMax, top + 5, left + 5), 0);
  cvi_test_run_until_idle();
  GetGraphCursor(p, kTransferGraph, 1, &x, &y);
  EXPECT_EQ(x, amin);
  GetGraphCursor(p, kTransferGraph, 2, &x, &y);
  EXPECT_EQ(x, amax);
  const std::string wholeEnd = text(kTransferEnd);
  ASSERT_EQ(cvi_input_click(p, kTransferTimeMax, top + 5, left + 5), 0);
  cvi_test_run_until_idle();
  GetGraphCursor(p, kTransferGraph, 1, &x, &y);
  EXPECT_EQ(x, amin + 100);
  GetGraphCursor(p, kTransferGraph, 2, &x, &y);
  EXPECT_EQ(x, amin + 200);
  EXPECT_NE(text(kTransferEnd), wholeEnd);
}

// The panel opens with its cursors on the whole recorded span, inside the
// range the graph shows: a person sees both, the span texts read the
// recording's begin and end, the expected amount is all three groups (100,
// 120 and 140 bytes) and Copy brings everything. Before, the cursors stayed
// at 0, left of the shown range: none was seen, the span read as nothing and
// every refresh was refused as a cursor outside the axis range. The full-span
// toggle then has no span of its own to bring back and leaves them there.
TEST_F(TransferPanelTest, TheCursorsOpenOnTheWholeRecordedSpan) {
  useSourceFiles();
  ScriptedRecorder recorder(komm_, {useDefinition()});
  const size_t logged = cvi_test_log().size();
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int p = panel();
  int mode = 0;
  double amin = 0, amax = 0, x = 0, y = 0;
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &amin, &amax);
  ASSERT_LT(amin, amax);
  GetGraphCursor(p, kTransferGraph, 1, &x, &y);
  EXPECT_EQ(x, amin);
  GetGraphCursor(p, kTransferGraph, 2, &x, &y);
  EXPECT_EQ(x, amax);
  EXPECT_NE(text(kTransferStart), "");
  EXPECT_NE(text(kTransferEnd), "");
  EXPECT_EQ(first_line(kTransferExpected), "360");

  Transfer_TimeMax(p, 0, EVENT_LEFT_CLICK, nullptr, 0, 0);
  Transfer_TimeMax(p, 0, EVENT_LEFT_CLICK, nullptr, 0, 0);
  GetGraphCursor(p, kTransferGraph, 1, &x, &y);
  EXPECT_EQ(x, amin);
  GetGraphCursor(p, kTransferGraph, 2, &x, &y);
  EXPECT_EQ(x, amax);

  const std::vector<std::string> log = cvi_test_log();
  for (size_t i = logged; i < log.size(); i++)
    EXPECT_EQ(log[i].find("outside the axis range"), std::string::npos) << log[i];

  ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(first_line(kTransferDone), "360");
  EXPECT_EQ(readFile(file("dst/M.MW")).size(), 360u);
}

TEST_F(TransferPanelTest, WithoutAValidTimeTheNoticeShows) {
  ScriptedRecorder recorder(komm_, {useDefinition()});
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int visible = 0;
  GetCtrlAttribute(panel(), kTransferNoData, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(number_of(text(kTransferNoData)), "67.020");
}

}  // namespace

namespace {

// A second-generation recorder's mailbox answered on the same folder: its
// refusal text is shown as it stands, and closing asks it to clean up.
TEST_F(TransferPanelTest, ASecondGenerationRecorderShowsItsTextAndIsCleanedUpOnClosing) {
  connectAs(4, "\\\\k618_02\\komm");
  {
    ScriptedRecorder recorder(komm_, {"NOK No measurement found"});
    EXPECT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), -1);
    ASSERT_EQ(cvi_test_popups().size(), 1u);
    EXPECT_EQ(number_of(cvi_test_popups()[0].title), "67.004");
    EXPECT_EQ(cvi_test_popups()[0].message, "NOK No measurement found");
  }
  ScriptedRecorder recorder(komm_, {useDefinition(), "OK"});
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  Transfer_Pan_Close(panel(), 9, EVENT_COMMIT, nullptr, 0, 0);
  ASSERT_FALSE(recorder.commands.empty());
  EXPECT_EQ(recorder.commands.back(), "ALCLEAN M.def INDEX_TEMP_FILES");
  EXPECT_EQ(panel(), 0);
}

}  // namespace

namespace {

// A user in front of the display: each time the window system is pumped
// while a progress dialog is the active popup, that is one update seen; the
// first lasts 0.6 s, during the second the cancel button is pressed.
struct UserAtTheProgressDialog {
  UserAtTheProgressDialog() {
    current = this;
    hooks.pump = pump;
    hooks.wait = [](double) {};
    hooks.sync = [] {};
    hooks.sync_now = [] {};
    hooks.popup = [](const cvi::PopupRecord &, cvi::PopupAnswer *) { return false; };
  }
  ~UserAtTheProgressDialog() { current = nullptr; }
  static void pump() {
    int dialog = GetActivePopup();
    void *data = nullptr;
    if (!current || dialog <= 0 || GetPanelAttribute(dialog, ATTR_CALLBACK_DATA, &data) < 0 || !data) return;
    auto *progress = static_cast<ProgressDialogData *>(data);
    if (progress->panel != dialog || !progress->cancelButton) return;
    UserAtTheProgressDialog &u = *current;
    char text[256] = "";
    if (++u.updates == 1) {
      GetPanelAttribute(dialog, ATTR_TITLE, text);
      u.title = text;
      GetCtrlAttribute(dialog, progress->cancelButton, ATTR_LABEL_TEXT, text);
      u.cancelLabel = text;
      GetCtrlAttribute(dialog, progress->indicator, ATTR_LABEL_TEXT, text);
      u.label = text;
      cvi_clock_advance(0.6);
    } else if (u.updates == 2) {
      cvi_input_commit(dialog, progress->cancelButton);
    }
  }
  static UserAtTheProgressDialog *current;
  cvi::DisplayHooks hooks;
  int updates = 0;
  std::string title, cancelLabel, label;
};
UserAtTheProgressDialog *UserAtTheProgressDialog::current = nullptr;

// The user at the panel: the progress dialog's cancel button and the Enter
// key in the start text, played through the test driver.
TEST_F(TransferPanelTest, TheProgressDialogsCancelKeepsWhatWasCopiedBeforeIt) {
  useSourceFiles();
  ScriptedRecorder recorder(komm_, {useDefinition()});
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int p = panel();
  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
  SetGraphCursor(p, kTransferGraph, 1, lo, 1.0);
  SetGraphCursor(p, kTransferGraph, 2, hi, 1.0);
  TransferPosCursor(p, kTransferGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);

  // The user watches the first update of the modal dialog for more than
  // half a second and presses its cancel button during the second.
  UserAtTheProgressDialog user;
  cvi::set_display(&user.hooks);
  ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
  cvi_test_run_until_idle();
  cvi::set_display(nullptr);
  EXPECT_EQ(user.title, LRST(67.059f));
  EXPECT_EQ(user.cancelLabel, LRST(67.060f));
  EXPECT_EQ(user.label, "[ % ]");
  EXPECT_EQ(user.updates, 2) << "no update after the cancel";
  EXPECT_EQ(GetActivePopup(), 0) << "the dialog is gone";
  run_python(kTransferFilesScript,
             "expect " + shell_quote(file("want.idx")) + " " + shell_quote(file("want.dat")) + " " +
                 shell_quote("[{\"spec\": " + spec_ + ", \"lower\": 0, \"upper\": 2000000000, \"stop_after\": 2}]"));
  EXPECT_EQ(readFile(file("dst/M.MW")), readFile(file("want.dat")));
  EXPECT_EQ(readFile(file("dst/M.IMW")), readFile(file("want.idx")));
  int dimmed = 1;
  GetCtrlAttribute(p, kTransferCopy, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 0) << "the copy can start again";
}

TEST_F(TransferPanelTest, ADamagedGroupIsLeftOutAndNamedAtTheEnd) {
  useSourceFiles("99");
  ScriptedRecorder recorder(komm_, {useDefinition()});
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int p = panel();
  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
  SetGraphCursor(p, kTransferGraph, 1, lo, 1.0);
  SetGraphCursor(p, kTransferGraph, 2, hi, 1.0);
  cvi_test_clear_popups();
  ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
  cvi_test_run_until_idle();
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, LRST(67.061f));
  EXPECT_EQ(shown[0].message, LRST(67.062f));
  run_python(kTransferFilesScript,
             "expect " + shell_quote(file("want.idx")) + " " + shell_quote(file("want.dat")) + " " +
                 shell_quote("[{\"spec\": " + spec_ + ", \"lower\": 0, \"upper\": 2000000000}]"));
  EXPECT_EQ(readFile(file("dst/M.MW")), readFile(file("want.dat")));
  EXPECT_EQ(readFile(file("dst/M.IMW")), readFile(file("want.idx")));
  EXPECT_EQ(readFile(file("dst/M.IMW")).size(), 40u) << "groups 1 and 3";
}

TEST_F(TransferPanelTest, EnterInTheStartTextAppliesTheSpanAndMovesToTheEndText) {
  useSourceFiles();
  ScriptedRecorder recorder(komm_, {useDefinition()});
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int p = panel();
  const IndexDatKind *mw = Transfer_State().source->kind[6];
  ASSERT_NE(mw, nullptr);
  // A second into group 2 and the end of group 3, typed as the panel shows
  // times: group 1 ends before the span.
  auto shown = [](double calendar) {
    cvi_time_t t = static_cast<cvi_time_t>(calendar);
    const struct tm *e = cvi_gmtime(&t);
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d %d:%d:%d", e->tm_mday, e->tm_mon + 1, e->tm_year + 1900, e->tm_hour,
                  e->tm_min, e->tm_sec);
    return std::string(text);
  };
  const std::string start = shown(mw->entries[1].begin + 1.0), end = shown(mw->entries[2].end);
  ASSERT_EQ(SetCtrlVal(p, kTransferStart, start.c_str()), 0);
  ASSERT_EQ(SetCtrlVal(p, kTransferEnd, end.c_str()), 0);
  ASSERT_EQ(SetActiveCtrl(p, kTransferStart), 0);
  cvi_test_clear_popups();
  ASSERT_EQ(cvi_input_key(p, VAL_ENTER_VKEY), 0);
  cvi_test_run_until_idle();
  double x = 0, y = 0;
  GetGraphCursor(p, kTransferGraph, 1, &x, &y);
  EXPECT_EQ(x, static_cast<double>(mw->entries[1].begin) + 1.0);
  GetGraphCursor(p, kTransferGraph, 2, &x, &y);
  EXPECT_EQ(x, static_cast<double>(mw->entries[2].end));
  EXPECT_EQ(GetActiveCtrl(p), kTransferEnd);
  int caret = -1;
  GetCtrlAttribute(p, kTransferEnd, ATTR_TEXT_SELECTION_START, &caret);
  EXPECT_EQ(caret, static_cast<int>(text(kTransferEnd).size()));
  // Consumed: the key neither reached the text nor pressed a button.
  EXPECT_EQ(text(kTransferStart).find('\n'), std::string::npos);
  EXPECT_FALSE(std::ifstream(file("dst/M.MW")).good()) << "no copy started";
  EXPECT_TRUE(cvi_test_popups().empty());
  // The amount over groups 2 and 3.
  EXPECT_EQ(first_line(kTransferExpected), "260");
}

}  // namespace

namespace {

// A recorder's data medium read through a drive of the PC: the definition
// is the folder's first "*.def", every kind is available, the index comes
// from the local files and nothing goes to a mailbox.
TEST_F(TransferPanelTest, ADataMediumIsCopiedFromItsFolder) {
  // A drive's root is short: the station keeps 30 characters of an address.
  char root[] = "/tmp/medium_XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const std::string medium = root;
  struct Removed {
    std::string path;
    ~Removed() { std::system(("rm -rf " + shell_quote(path)).c_str()); }
  } removed{medium};
  connectAs(6, medium.c_str());
  EXPECT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), -1);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(67.006f));
  EXPECT_EQ(cvi_test_popups()[0].message, LRST(67.007f));

  // The recorder's files, moved onto the medium.
  useSourceFiles();
  useDefinition();
  for (const char *name : {"M.def", "M.IMW", "M.MW"})
    ASSERT_EQ(std::rename((komm_ + "/" + name).c_str(), (medium + "/" + name).c_str()), 0) << name;
  cvi_test_clear_popups();
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int p = panel();
  EXPECT_EQ(text(kTransferSource), medium + "/M.def") << "the drive's own separator";
  FileTypeChoose *chooser = FileTypeChooser_Current();
  for (int row = 0; row < chooser->fileTypeCount; row++) {
    int dimmed = -1;
    GetCtrlAttribute(p, chooser->rowButtons[row], ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, 0) << row;
  }
  const IndexDatKind *mw = Transfer_State().source->kind[6];
  ASSERT_NE(mw, nullptr);
  EXPECT_EQ(mw->entries[2].group, 3);
  EXPECT_EQ(mw->entries[3].group, -1);

  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
  SetGraphCursor(p, kTransferGraph, 1, lo, 1.0);
  SetGraphCursor(p, kTransferGraph, 2, hi, 1.0);
  TransferPosCursor(p, kTransferGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(first_line(kTransferExpected), "360");
  ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
  cvi_test_run_until_idle();
  EXPECT_TRUE(cvi_test_popups().empty());
  run_python(kTransferFilesScript,
             "expect " + shell_quote(file("want.idx")) + " " + shell_quote(file("want.dat")) + " " +
                 shell_quote("[{\"spec\": " + spec_ + ", \"lower\": 0, \"upper\": 2000000000}]"));
  EXPECT_EQ(readFile(file("dst/M.MW")), readFile(file("want.dat")));
  EXPECT_EQ(readFile(file("dst/M.IMW")), readFile(file("want.idx")));
  EXPECT_NE(readFile(file("dst/M.def")).find("MeasureVersion"), std::string::npos);
  Transfer_Pan_Close(p, 9, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(panel(), 0);
}

// The Corvan1C/Corvan1D edition is the one whose settings editor sets up the
// feeder measurement; its recorder keeps it as ".M4" data with a ".M4I"
// index. The edition's shipped type file offers that file type, so the
// transfer shows its spans under the feeder button and copies it. It listed
// only a line for the edition's tag before, which the chooser took for an
// EN row of made-up files: feeder data could be neither copied nor evaluated.
TEST_F(TransferPanelTest, TheFeederEditionsTypeFileOffersAndCopiesTheFeederFiles) {
  FileTypenDeInitialisieren();
  writeFile(file("Cx1D.cfg"), readFile(std::string(VELMORA_CONFIG_DIR) + "/Cx1D.cfg"));
  ASSERT_EQ(FileTypenInitialisieren("Cx1D.cfg"), 0);
  char root[] = "/tmp/medium_XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const std::string medium = root;
  struct Removed {
    std::string path;
    ~Removed() { std::system(("rm -rf " + shell_quote(path)).c_str()); }
  } removed{medium};
  connectAs(6, medium.c_str());
  const std::string spec =
      "{\"versioned\": false, \"groups\": ["
      "{\"n\": 1, \"len\": 200, \"b\": 1000000, \"e\": 1000600, \"bs\": 3000007, \"es\": 3001807},"
      "{\"n\": 2, \"len\": 240, \"b\": 1000600, \"e\": 1001200, \"bs\": 3001807, \"es\": 3003607}]}";
  run_python(kTransferFilesScript, "source " + shell_quote(medium + "/M.M4I") + " " + shell_quote(medium + "/M.M4") +
                                       " " + shell_quote(spec));
  useDefinition();
  ASSERT_EQ(std::rename((komm_ + "/M.def").c_str(), (medium + "/M.def").c_str()), 0);

  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0);
  int p = panel();
  FileTypeChoose *chooser = FileTypeChooser_Current();
  ASSERT_EQ(chooser->fileTypeCount, 1);
  EXPECT_EQ(chooser->rowKinds[0], 11);
  char label[64] = "";
  GetCtrlAttribute(p, chooser->rowButtons[0], ATTR_ON_TEXT, label);
  EXPECT_STREQ(label, LRST(28.021f));
  const IndexDatKind *feeders = Transfer_State().source->kind[11];
  ASSERT_NE(feeders, nullptr);
  EXPECT_EQ(feeders->entries[1].group, 2);
  EXPECT_EQ(feeders->entries[2].group, -1);

  EXPECT_EQ(first_line(kTransferExpected), "440");
  ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
  cvi_test_run_until_idle();
  run_python(kTransferFilesScript,
             "expect " + shell_quote(file("want.idx")) + " " + shell_quote(file("want.dat")) + " " +
                 shell_quote("[{\"spec\": " + spec + ", \"lower\": 0, \"upper\": 2000000000}]"));
  EXPECT_EQ(readFile(file("dst/M.M4")), readFile(file("want.dat")));
  EXPECT_EQ(readFile(file("dst/M.M4I")), readFile(file("want.idx")));
  EXPECT_EQ(first_line(kTransferDone), "440");
}

}  // namespace
