// The weekly report panel, its text view and the text windows, driven as the
// user drives them: starting the report (again), the phase-set switch, the
// labels and notes, the text view with its report and panel bitmap, the
// close command, resizing, and sending a recorder file back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "office_test_support.h"
#include "reports/en50160_report.h"
#include "reports/en50160_report_panel.h"
#include "reports/en50160_services.h"
#include "reports/en50160_weekly.h"
#include "reports/export_settings.h"
#include "reports/wordrpt_export.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/vlm695.h"

namespace {

// The evaluation needs these services registered, but the panel tests bring no measured data: no
// source index, zero records for a query, and 0 from the check. What the panel shows then comes
// from the definition, the messages and the time span alone.
IndexDat *noIndex() { return nullptr; }
int noVariables(IndexDat *, const char *, const unsigned short *, void **, double, double, int, int *records, int,
                char *identifier, int *) {
  *records = 0;
  // The identifier is ended at once, so a caller that reads it after a query of zero records finds
  // an empty string and not stale memory.
  identifier[0] = '\0';
  return 0;
}
int noCheck(int, const char *, double, double, int) { return 0; }
// The evaluation's cursors: a week, or no time at all.
int weekSpan(void *, double *begin, double *end) {
  *begin = 0.0;
  *end = 604800.0;
  return 0;
}
// The return value is the same 0 as for a week. Only the equal bounds, 86400 to 86400, tell that
// there is no time to report on.
int noSpan(void *, double *begin, double *end) {
  *begin = *end = 86400.0;
  return 0;
}

// The pointer starts as null, so a query that stores nothing yields null.
void *callbackData(int panel, int control) {
  void *data = nullptr;
  GetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, &data);
  return data;
}
void *panelData(int panel) {
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  return data;
}
int ctrlInt(int panel, int control, int attribute) {
  int v = 0;
  GetCtrlAttribute(panel, control, attribute, &v);
  return v;
}
// GetCtrlVal is given no buffer size, so the control's text must stay below 200000 characters
// including its terminator. The returned string ends at the first zero byte.
std::string ctrlText(int panel, int control) {
  std::vector<char> text(200000, '\0');
  GetCtrlVal(panel, control, text.data());
  return text.data();
}
// A handle may outlive its panel. The query of the width serves as a probe: a negative result
// means that the panel is gone.
bool exists(int panel) {
  int width = 0;
  return panel > 0 && GetPanelAttribute(panel, ATTR_WIDTH, &width) >= 0;
}
std::string label(int panel, int control) {
  char text[512] = "";
  GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, text);
  return text;
}

class En50160ReportPanelTest : public En50160Test {
 protected:
  // Temporary and archive files go to the test's own temp folder, while the macro path names the
  // configuration folder itself. A test that needs other macros or none writes that key again
  // before it opens the text view.
  void SetUp() override {
    En50160Test::SetUp();
    installBuiltMessages();
    loadMainWindow();
    // The collection is shared by the whole process, so it is made only when none exists yet.
    // TearDown frees it again.
    if (!PanelCollection_Exists()) PanelCollection_Create();
    useCursors(weekSpan);
    messystemflag = 0;
    useDefinition({});
    mkdir(file("temp").c_str(), 0755);
    WriteAppIniFile("EXPORT", "TempPath", file("temp").c_str(), 1);
    WriteAppIniFile("EXPORT", "Export_ArchivePath", file("temp").c_str(), 1);
    WriteAppIniFile("EXPORT", "Export_CommonMakroPath", VELMORA_CONFIG_DIR, 1);
  }
  // The panel is closed through its own callback while the collection still exists, because the
  // lookup by name goes through the collection. The system flag is global and would otherwise
  // carry over from the phase-set cases into the next test.
  void TearDown() override {
    int panel = PanelCollection_ExistPanel("PROTOKOLL");
    if (panel > 0) protokoll_shut(panel, 0, EVENT_COMMIT, nullptr, 0, 0);
    messystemflag = 0;
    PanelCollection_Free();
    En50160Test::TearDown();
  }
  // The evaluation's services without data, its cursors as given.
  void useCursors(int (*compareTimepan)(void *, double *, double *)) {
    // Value initialisation leaves every service that is not assigned below at null or zero instead
    // of an undefined pointer.
    En50160Services services{};
    services.sourceIndex = noIndex;
    services.getVariables = noVariables;
    services.checkVariables = noCheck;
    services.compareTimepan = compareTimepan;
    EN50160_RegisterServices(services);
  }
  // The list is taken by value, so adding the nominal voltage does not change a caller's case
  // table. The 230 V set here is what the text view tests find again as "230.00V".
  void useDefinition(DefEntries entries) {
    entries.push_back({"nominalVoltage", {"230"}});
    install(0, entries);
    SetDefDataCurrentBuffer(0);
  }
  // Calls the button's callback directly; the control number picks the kind of report. The panel
  // is then looked up by name, so the result is 0 when the start was refused.
  int start(int control) {
    wochenprotokoll(0, control, EVENT_COMMIT, nullptr, 0, 0);
    return PanelCollection_ExistPanel("PROTOKOLL");
  }
  // A record of a few 10-minute stamps for the text report.
  en50160_datastruct *stampRecord(int panel) {
    en50160_datastruct *record = EN50160_NewRecord();
    records_.push_back(record);
    std::strcpy(record->fileId, "EN50160");
    // Room for six 32-bit stamps, 24 bytes. The buffer is handed to data slot 0 below and must not
    // be freed here.
    auto *stamps = static_cast<std::uint32_t *>(std::malloc(6 * 4));
    // Gives 600, 1200 and so on up to 3600, one stamp at the end of each 10-minute interval of an
    // hour.
    for (int i = 0; i < 6; ++i) stamps[i] = 600u * (i + 1);
    record->slotCount = 1;
    EN50160_SetDataSlot(record, 0, 6, 4, stamps);
    record->panel = panel;
    return record;
  }
};

TEST_F(En50160ReportPanelTest, WithoutATimeSpanTheButtonSaysWhatIsMissing) {
  useCursors(noSpan);
  // Popups are recorded across calls, so the list is emptied first; the single popup expected
  // below then belongs to this start.
  cvi_test_clear_popups();
  EXPECT_EQ(start(3), 0) << "no report panel of nothing";
  const std::vector<CviPopupShown> shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].message.find("time span"), std::string::npos) << shown[0].message;
}

TEST_F(En50160ReportPanelTest, SecondStartKeepsThePanelAndReplacesItsRecord) {
  int panel = start(2);
  ASSERT_GT(panel, 0);
  void *first = panelData(panel);
  ASSERT_NE(first, nullptr);
  // Each of these buttons carries the record as its callback data. After the second start all of
  // them must point to the new record, since one left behind would work on a record that has been
  // replaced.
  for (int button : {16, 5, 11, 7, 6, 13, 12, 10, 9, 8, 15}) EXPECT_EQ(callbackData(panel, button), first) << button;
  EXPECT_EQ(static_cast<en50160_datastruct *>(first)->panel, panel);
  // Marks the label by hand. A second start that loaded the panel anew or set its labels again
  // would wipe out this text.
  SetCtrlAttribute(panel, 2, ATTR_LABEL_TEXT, "kept");

  EXPECT_EQ(start(2), panel);
  void *second = panelData(panel);
  ASSERT_NE(second, nullptr);
  for (int button : {16, 5, 11, 7, 6, 13, 12, 10, 9, 8, 15}) EXPECT_EQ(callbackData(panel, button), second) << button;
  EXPECT_EQ(static_cast<en50160_datastruct *>(second)->panel, panel);
  EXPECT_EQ(label(panel, 2), "kept");  // labels are set once, on loading
  EXPECT_EQ(PanelCollection_GetPanelFromIndex(-1) >= 1, true);

  // Closing frees the record and discards the panel.
  protokoll_shut(panel, 18, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(PanelCollection_ExistPanel("PROTOKOLL"), 0);
}

// The program's end and the export discard the panel without its Close
// button: the record goes with the panel all the same (the sanitizer build's
// leak check finds it left behind otherwise).
TEST_F(En50160ReportPanelTest, DiscardingThePanelAnyWayFreesItsRecord) {
  int panel = start(2);
  ASSERT_GT(panel, 0);
  ASSERT_NE(panelData(panel), nullptr);
  // Goes past protokoll_shut on purpose: the plain discard must also take the panel out of the
  // collection, or the lookup by name would return a dead handle.
  EXPECT_EQ(DiscardPanel(panel), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("PROTOKOLL"), 0);
}

TEST_F(En50160ReportPanelTest, PhaseSetSwitchFollowsTheListThePreparationLoads) {
  struct Case {
    int control, system, expected;
  };
  // Only a current report on a current system loads the second list.
  const Case cases[] = {{3, 0, 0}, {2, 0, 0}, {2, 1, 1}, {2, 3, 1}, {3, 1, 0}, {8, 3, 0}, {2, 2, 0}};
  // The panel stays open between the cases, so a start must be able to move the switch back as
  // well: control 2 on system 3 leaves it at 1, and control 3 on system 1 must then return it to
  // 0.
  for (const Case &c : cases) {
    messystemflag = c.system;
    int panel = start(c.control);
    ASSERT_GT(panel, 0);
    // Starts at -1, so that a read which stores nothing cannot pass for the expected 0.
    int value = -1;
    GetCtrlVal(panel, kProtokollPhaseSet, &value);
    EXPECT_EQ(value, c.expected) << "control " << c.control << " system " << c.system;
  }
}

TEST_F(En50160ReportPanelTest, FrequencyLabelAndFlaggingNoteFollowTheDefinition) {
  useMessages({"13.122\tShare #95# %", "13.149\tflagged in", "13.150\tflagged out"});
  struct Case {
    DefEntries entries;
    const char *frequency, *note;
  };
  const Case cases[] = {
      {{{"FreqOption95", {"0"}}}, "Share 95 %", ""},
      {{{"FreqOption95", {"1"}}}, "Share 99.5 %", ""},
      {{{"FreqOption95", {"2"}}}, "Share 95 %", ""},
      {{{"DeviceType", {"1"}}, {"ApplyFlagging", {"1"}}}, "Share 95 %", ""},
      {{{"DeviceType", {"4"}}, {"ApplyFlagging", {"0"}}}, "Share 95 %", nullptr},
      {{{"DeviceType", {"4"}}, {"ApplyFlagging", {"1"}}}, "Share 95 %", nullptr},
  };
  for (const Case &c : cases) {
    // The definition is changed before the start that reads it. As the panel is still open from
    // the case before, the frequency label has to be renewed on every start: "Share 95 %" becomes
    // "Share 99.5 %" with option 1 and goes back with option 2.
    useDefinition(c.entries);
    int panel = start(2);
    ASSERT_GT(panel, 0);
    EXPECT_EQ(label(panel, 13), c.frequency);
    // An empty note in the table means that no note is shown, as for device type 1 even with
    // ApplyFlagging on. A null one means that the text depends on use_flagged_data() under the
    // definition just installed.
    std::string note = c.note ? c.note : use_flagged_data() == 1 ? "flagged in" : "flagged out";
    EXPECT_EQ(ctrlText(panel, 35), note);
  }
}

TEST_F(En50160ReportPanelTest, TextViewShowsTheReportAndSavesThePanelBitmap) {
  int panel = start(2);
  ASSERT_GT(panel, 0);
  en50160_datastruct *record = stampRecord(panel);
  int view = EN50160_PanelTextProtokoll_Laden(panel, record, 0);
  ASSERT_GT(view, 0);
  // The text box must carry the record passed in, which here is not the one the panel itself
  // holds.
  EXPECT_EQ(callbackData(view, 2), record);
  std::string text = ctrlText(view, 2);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.find("\nLimits\n"), std::string::npos);
  EXPECT_NE(text.find("230.00V"), std::string::npos);

  // The bitmap: a Windows BMP of the whole panel as the renderer draws it
  // (chart, axes and buttons), as wide and as high as the panel.
  std::string bmp = file("temp/TmpEN50160.bmp");
  // Takes the signature, the stored file size, and the width and height from the fixed header
  // positions. A stored size equal to the real length shows that the file was written to its end.
  // The height may be negative for rows stored from the top, hence abs.
  std::string script =
      "import struct,sys\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "m,size=struct.unpack('<2sI',b[:6])\n"
      "w,h=struct.unpack('<ii',b[18:26])\n"
      "print(m.decode(),size==len(b),w,abs(h))\n";
  writeFile(file("bmp.py"), script);
  FILE *p = popen(("python3 " + shell_quote(file("bmp.py")) + " " + shell_quote(bmp)).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128] = "";
  // A script that fails, for example because the bitmap was not written, prints nothing to its
  // output; fgets then returns null and the test stops here.
  ASSERT_NE(fgets(line, sizeof line, p), nullptr);
  pclose(p);
  int width = 0, height = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  EXPECT_EQ(std::string(line), "BM True " + std::to_string(width) + " " + std::to_string(height) + "\n");

  fenster_shut(view, 3, EVENT_COMMIT, nullptr, 0, 0);
}

// The text view's Word and Excel items: the report goes through the stand-in
// Word document into the archive with its picture, and the Excel report
// file becomes a workbook beside it; nothing is run from a document.
TEST_F(En50160ReportPanelTest, TextViewExportsTheReportToWordAndExcel) {
  namespace fs = std::filesystem;
  OfficeFolder office;
  // The macros are copied so that WordExport.doc can be added without touching the configuration
  // folder. The text view also takes its template from the macro path, so the copy must be
  // complete before the view is opened.
  fs::copy(VELMORA_CONFIG_DIR, file("macros"), fs::copy_options::recursive);
  fs::copy_file(pq_joined_path(VELMORA_SOURCE_DIR, "/macros/WordExport.doc"), file("macros/WordExport.doc"));
  mkdir(file("archive").c_str(), 0755);
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("macros").c_str(), 1);
  // This folder is where the Word document is expected below; the workbook is looked for in temp.
  WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", file("archive").c_str(), 1);
  int panel = start(2);
  ASSERT_GT(panel, 0);
  int view = EN50160_PanelTextProtokoll_Laden(panel, stampRecord(panel), 0);
  ASSERT_GT(view, 0);
  cvi_test_clear_popups();

  wordexport(0, kExportItemWord, nullptr, view);
  std::vector<std::string> written;
  for (const auto &entry : fs::directory_iterator(file("archive"))) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].find("/WordExport_"), std::string::npos);
  const std::string rtf = readFile(written[0]);
  const std::string report = readFile(file("temp/TmpEN50160.rtf"));
  ASSERT_FALSE(report.empty());
  // Compares all of the report up to its last closing brace, which ends the RTF document. The
  // picture has to be inserted before that brace, so the exported file departs from the report
  // only from there on.
  EXPECT_EQ(rtf.compare(0, report.rfind('}'), report, 0, report.rfind('}')), 0) << "the report, then its picture";
  EXPECT_NE(rtf.find("\\pngblip"), std::string::npos) << "the report panel's picture";

  wordexport(0, kExportItemExcel, nullptr, view);
  EXPECT_TRUE(fs::exists(file("temp/EN50160_Protocol.xlsx")));
  std::vector<std::string> viewed = office.viewed(2);
  // Sorting makes the check independent of the order of viewing. The archive path sorts before the
  // temp path, which fits the expected list.
  std::sort(viewed.begin(), viewed.end());
  EXPECT_EQ(viewed, (std::vector<std::string>{written[0], file("temp/EN50160_Protocol.xlsx")}));
  EXPECT_TRUE(cvi_test_popups().empty());
  fenster_shut(view, 3, EVENT_COMMIT, nullptr, 0, 0);
}

// Export > Settings ... opens the export settings beside the Word and Excel
// items (where their macro, template and archive folder are chosen); it
// asks for no file and writes none.
TEST_F(En50160ReportPanelTest, TextViewExportSettingsItemOpensTheExportSettings) {
  ExportSettings_RegisterCallbacks();  // the program registers every panel's callbacks
  int panel = start(2);
  ASSERT_GT(panel, 0);
  int view = EN50160_PanelTextProtokoll_Laden(panel, stampRecord(panel), 1);
  ASSERT_GT(view, 0);
  const int bar = GetPanelMenuBar(view);
  ASSERT_GT(bar, 0);
  char name[256] = "";
  // The item's name is checked before it is picked by number, so a shifted menu fails here and not
  // with a puzzling result later.
  GetMenuBarAttribute(bar, 5, ATTR_ITEM_NAME, name);
  EXPECT_EQ(std::string(name), std::string(LRST(13.139f)));
  cvi_test_clear_popups();
  // The settings panel must not be open yet, otherwise finding it after the pick would prove
  // nothing.
  ASSERT_EQ(cvi_test_find_panel("PROTO_2"), 0);
  ASSERT_GE(cvi_input_menu_pick(bar, 5), 0);
  cvi_test_run_until_idle();
  const int settings = cvi_test_find_panel("PROTO_2");
  EXPECT_GT(settings, 0) << "the export settings did not open";
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().title;
  EXPECT_TRUE(exists(view)) << "the report stays open beside its settings";
  if (settings > 0) MyDiscardPanel(settings);
  fenster_shut(view, 3, EVENT_COMMIT, nullptr, 0, 0);
}

TEST_F(En50160ReportPanelTest, ButtonsOpenTheTextViewAndCloseThePanel) {
  int panel = start(2);
  ASSERT_GT(panel, 0);
  // The panel's own record is filled here instead of a separate one, because the button passes
  // that record on as its callback data.
  auto *record = static_cast<en50160_datastruct *>(panelData(panel));
  // A record with intervals, as a successful preparation leaves it.
  auto *stamps = static_cast<std::uint32_t *>(std::malloc(6 * 4));
  for (int i = 0; i < 6; ++i) stamps[i] = 600u * (i + 1);
  std::strcpy(record->fileId, "EN50160");
  record->slotCount = 1;
  EN50160_SetDataSlot(record, 0, 6, 4, stamps);
  // The services delivered no data, so the button is enabled by hand before the simulated click.
  SetCtrlAttribute(panel, 16, ATTR_DIMMED, 0);
  ASSERT_GE(cvi_input_commit(panel, 16), 0);
  cvi_test_run_until_idle();
  int view = cvi_test_find_panel("PROTTEXT");
  ASSERT_GT(view, 0);
  EXPECT_NE(ctrlText(view, 2).find("230.00V"), std::string::npos);
  ASSERT_GE(cvi_input_commit(view, 3), 0);
  cvi_test_run_until_idle();
  EXPECT_FALSE(exists(view));
  // Closes the panel as a window, not through its button; the collection must forget it in this
  // way too.
  ASSERT_GE(cvi_input_close(panel), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(PanelCollection_ExistPanel("PROTOKOLL"), 0);
  EXPECT_FALSE(exists(panel));
}

TEST_F(En50160ReportPanelTest, TextViewWithoutATemplateIsNotLeftOpen) {
  mkdir(file("empty").c_str(), 0755);
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("empty").c_str(), 1);
  int panel = start(2);
  ASSERT_GT(panel, 0);
  // The handle found before the failed call is compared with the one after it, so a view that was
  // loaded and then left open would show up.
  int before = cvi_test_find_panel("PROTTEXT");
  EXPECT_EQ(EN50160_PanelTextProtokoll_Laden(panel, stampRecord(panel), 1), -1);
  EXPECT_EQ(cvi_test_find_panel("PROTTEXT"), before);
}

TEST_F(En50160ReportPanelTest, TextViewKeepsTextBoxAndButtonFitted) {
  int view = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/protokol.uir"), 5);
  ASSERT_GT(view, 0);
  int menu = 0;
  GetPanelAttribute(view, ATTR_MENU_HEIGHT, &menu);
  // The figures below rest on a menu 21 high and a button 30 high, so both are checked first.
  ASSERT_EQ(menu, 21);
  ASSERT_EQ(ctrlInt(view, 3, ATTR_HEIGHT), 30);
  SetPanelAttribute(view, ATTR_HEIGHT, 400);
  SetPanelAttribute(view, ATTR_WIDTH, 500);
  EN50160_AsciiProtocol(view, EVENT_PANEL_SIZE, nullptr, 0, 0);
  EXPECT_EQ(ctrlInt(view, 2, ATTR_TOP), 21);
  // With a height of 400 the button takes 30 and keeps 10 free below it, so its top is 360. The
  // text box starts under the menu at 21 and ends 10 above the button, at 350, which leaves 329.
  EXPECT_EQ(ctrlInt(view, 2, ATTR_HEIGHT), 329);
  EXPECT_EQ(ctrlInt(view, 2, ATTR_WIDTH), 500);
  EXPECT_EQ(ctrlInt(view, 3, ATTR_TOP), 360);
  EXPECT_EQ(ctrlInt(view, 3, ATTR_LEFT), 500 - ctrlInt(view, 3, ATTR_WIDTH) - 10);
  int height = 0;
  GetPanelAttribute(view, ATTR_HEIGHT, &height);
  // The handler may move the controls only; the panel must keep the height the user gave it.
  EXPECT_EQ(height, 400);
  DiscardPanel(view);
}

// ---- Sending a recorder file back.

class RecorderFileWindowTest : public En50160ReportPanelTest {
 protected:
  void SetUp() override {
    En50160ReportPanelTest::SetUp();
    mkdir(file("station").c_str(), 0755);
    // Maps the share name to a local folder, so that \\STATION1\cfg.txt ends up as
    // station/cfg.txt.
    WriteAppIniFile("Shares", "STATION1", file("station").c_str(), 1);
    connectAs(5, "10.0.0.9");
    window_ = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/protokol.uir"), 5);
  }
  // Answers the question with `answer` and the restart offer with "no";
  // returns the popups' titles.
  std::vector<std::string> send(const char *text, int answer, const char *path) {
    ResetTextBox(window_, 2, text);
    cvi_test_clear_popups();
    // Answers are queued before the callback runs, as its popups use them up in order. The first
    // is 1 to write, 2 to delete or 3 to cancel.
    cvi_test_queue_popup_answer(answer, "");
    cvi_test_queue_popup_answer(2, "");
    // The target path travels as the callback data.
    fenster_send(window_, 3, EVENT_COMMIT, const_cast<char *>(path), 0, 0);
    std::vector<std::string> titles;
    for (const auto &p : cvi_test_popups()) titles.push_back(p.title);
    return titles;
  }
  // Goes stale once a file has been written, because the window then closes itself.
  int window_ = 0;
};

TEST_F(RecorderFileWindowTest, WriteConvertsLineFeedsAndOffersTheRestart) {
  struct Case {
    std::string text, written;
  };
  // A lone line feed gains a carriage return, and an existing pair is not doubled. An empty second
  // field means that the text is expected unchanged, which covers both the empty text and the
  // 120000 characters without a line break.
  const Case cases[] = {{"a\nb\r\nc", "a\r\nb\r\nc"}, {"\nx", "\r\nx"}, {"", ""}, {std::string(120000, 'z'), ""}};
  for (const Case &c : cases) {
    if (!exists(window_)) window_ = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/protokol.uir"), 5);
    auto titles = send(c.text.c_str(), 1, "\\\\STATION1\\cfg.txt");
    std::string written = readFile(file("station/cfg.txt"));
    EXPECT_EQ(written, c.written.empty() ? c.text : c.written) << c.text.size();
    ASSERT_EQ(titles.size(), 2u) << c.text.size() << " " << (titles.empty() ? "" : titles.back());
    EXPECT_EQ(titles[1], LRST(49.042f));  // the restart offer
    EXPECT_FALSE(exists(window_));
  }
}

TEST_F(RecorderFileWindowTest, CancelLeavesFileAndWindowAlone) {
  writeFile(file("station/cfg.txt"), "old");
  auto titles = send("new", 3, "\\\\STATION1\\cfg.txt");
  EXPECT_EQ(readFile(file("station/cfg.txt")), "old");
  // One popup is the question alone; a second would be a restart offer or an error.
  EXPECT_EQ(titles.size(), 1u);
  EXPECT_TRUE(exists(window_));
}

TEST_F(RecorderFileWindowTest, DeleteRemovesTheFileAndOffersTheRestart) {
  writeFile(file("station/cfg.txt"), "old");
  auto titles = send("", 2, "\\\\STATION1\\cfg.txt");
  EXPECT_NE(access(file("station/cfg.txt").c_str(), F_OK), 0);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[1], LRST(49.042f));
}

TEST_F(RecorderFileWindowTest, FailedOpenShowsAMessageAndNoRestart) {
  auto titles = send("text", 1, "\\\\UNKNOWN\\cfg.txt");
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[1], LRST(13.143f));
  // Guards the check above: if both message numbers gave the same text, an error could not be told
  // from the restart offer.
  EXPECT_NE(titles[1], LRST(49.042f));
}

}  // namespace
