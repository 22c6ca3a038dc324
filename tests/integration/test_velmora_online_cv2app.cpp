// The online display end to end on the real recorder: the recording of
// steady 230 V and 10 A, left running at real time, shown live. The
// display reads the definition the recorder names, the oscilloscope type
// configures and requests the stream, its value table shows the scenario's
// voltages, currents and line voltages, two ticks of the automatic refresh
// write the table again, and the event type opens the recorder's online
// event list.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "office_test_support.h"
#include "online/online_acquisition.h"
#include "online/online_panel.h"
#include "online/online_settings.h"
#include "program_services.h"
#include "reports/wordrpt_export.h"
#include "shell/cfg.h"
#include "shell/panel_collection.h"
#include "shell/shell_services.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "trigger/transient_panel.h"
#include "trigger/trigaus.h"
#include "trigger/trigger_value_table.h"
#include "velmora_recording_fixture.h"
#include "views/cbema_view.h"
#include "views/ereign.h"
#include "views/m4_front_end.h"

namespace {

using velmora_recording::RecordingOptions;
using velmora_recording::VelmoraRecording;


class VelmoraOnlineRecording : public VelmoraRecording {
 protected:
  void SetUp() override {
    VelmoraRecording::SetUp();
    Velmora_RegisterServices();
    installBuiltMessages();
    DefData_ResetForTests();
    DefFile_ResetForTests();
    Create_new_Registr_def_object();
    // The program's own template: the read definition takes its keys.
    std::snprintf(referencename, sizeof referencename, "%s", pq_joined_path(VELMORA_CONFIG_DIR, "/ini7100.def"));
    loadMainWindow();
    if (!PanelCollection_Exists()) PanelCollection_Create();
    EvaluationPanel_RegisterCallbacks();
    M4FrontEnd_Register();
    OnlineSettings_RegisterCallbacks();
    EventPanel_Register();
    CbemaView_Register();  // the CBEMA button of the event set panel
    TransientPanel_Register();
    TrigAus_Register();
    TriggerValueTable_RegisterCallbacks();
    OnlinePanel_ResetForTests();
    OnlinePanel_Register();
    // The online file types of a second-generation recorder.
    writeFile(file("Online.cfg"),
              "NrOfFiletypes\n0\nNrOfRtFiletypes\n2\nRtFiletype1\nRTO .rt RTOCX2\nRtFiletype2\nRTC .rt RTCCX2\n");
    ASSERT_EQ(FileTypenInitialisieren("Online.cfg"), 0);
  }
  void TearDown() override {
    if (int open = PanelCollection_ExistPanel("ONLINE_ALL")) Online_Pan_Close(open, 0, EVENT_COMMIT, nullptr, 0, 0);
    OnlinePanel_ResetForTests();
    FileTypenDeInitialisieren();
    DefData_ResetForTests();
    DefFile_ResetForTests();
    referencename[0] = '\0';
    VelmoraRecording::TearDown();
  }
  // The online panel's button of a file type tag.
  static int button(const char *tag) {
    for (int row = 0; m_RtChoose && row < kFileTypeKinds; row++) {
      const int b = m_RtChoose->rowButtons[row];
      void *type = nullptr;
      if (b > 0 && GetCtrlAttribute(m_RtChoose->panel, b, ATTR_CALLBACK_DATA, &type) >= 0 && type &&
          std::strcmp(static_cast<FileType *>(type)->tag, tag) == 0)
        return b;
    }
    return 0;
  }
  static void activate(int panel, const char *tag) {
    const int b = button(tag);
    ASSERT_GT(b, 0) << tag;
    void *type = nullptr;
    GetCtrlAttribute(panel, b, ATTR_CALLBACK_DATA, &type);
    FileRtTypeActive(panel, b, EVENT_COMMIT, type, 0, 0);
  }
  static InfoBuffer *display_record(int set) {
    void *data = nullptr;
    const int panel = get_eval_set_handle(set);
    if (panel <= 0 || GetChainedPanelCallbackData(panel, "data", &data) < 0) return nullptr;
    return static_cast<InfoBuffer *>(data);
  }
  static std::string text_of(int panel, int control) {
    int length = 0;
    GetCtrlAttribute(panel, control, ATTR_STRING_TEXT_LENGTH, &length);
    std::string out(static_cast<size_t>(length) + 1, '\0');
    GetCtrlVal(panel, control, &out[0]);
    out.resize(std::strlen(out.c_str()));
    return out;
  }
  static std::vector<std::string> table_rows(int table) {
    std::vector<std::string> out;
    std::istringstream in(text_of(table, kTableTextBox));
    for (std::string row; std::getline(in, row);) out.push_back(row);
    return out;
  }
  // Voltage and current of each phase row (the rows after the header whose
  // first two numbers are there).
  static std::vector<std::vector<double>> phase_values(const std::vector<std::string> &rows) {
    std::vector<std::vector<double>> out;
    for (size_t r = 1; r < rows.size() && out.size() < 3; r++) {
      const std::vector<double> v = numbers(rows[r]);
      if (v.size() >= 2 && v[0] > 0) out.push_back(v);
    }
    return out;
  }
  // The event kinds of the online event list with their counts.
  static std::string kinds(int eventPanel) {
    int count = 0;
    GetNumListItems(eventPanel, 2, &count);
    std::string listed;
    for (int i = 0; i < count; i++) {
      char label[256] = "";
      GetLabelFromIndex(eventPanel, 2, i, label);
      listed += std::string(label) + "\n";
    }
    return listed;
  }
  // The line-to-line voltages ("L12", "L23", "L31" rows).
  static std::vector<double> line_values(const std::vector<std::string> &rows) {
    std::vector<double> out;
    for (const std::string &row : rows)
      if (row.rfind("L12", 0) == 0 || row.rfind("L23", 0) == 0 || row.rfind("L31", 0) == 0) {
        const std::vector<double> v = numbers(row);
        if (!v.empty()) out.push_back(v[0]);
      }
    return out;
  }
  static std::string popups() {
    std::string shown;
    for (const auto &p : cvi_test_popups()) shown += "\n" + p.title + ": " + p.message;
    return shown;
  }
  // The numbers of a table line after its caption.
  static std::vector<double> numbers(std::string line) {
    for (char &c : line)
      if (c == ',') c = '.';
    std::istringstream in(line);
    std::vector<double> out;
    std::string word;
    while (in >> word) {
      char *end = nullptr;
      const double v = std::strtod(word.c_str(), &end);
      if (end && *end == '\0') out.push_back(v);
    }
    return out;
  }
};

// What the online display sent through the mailbox, passed on to the
// real one.
std::vector<std::string> g_sent;
char *(*g_mailbox)(const char *, const char *) = nullptr;
char *recording_mailbox(const char *station, const char *command) {
  g_sent.push_back(command ? command : "");
  return g_mailbox(station, command);
}

bool sent_beginning(const std::string &prefix) {
  for (const std::string &c : g_sent)
    if (c.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(VelmoraOnlineRecording, TheLiveDisplayShowsTheRunningRecorder) {
  RecordingOptions options;
  options.name = "live";
  options.speed = "1";
  options.stop = false;
  // The online display names the channels by their sensor words.
  options.keys = {{"CHSensortype1", "\"UL1 --- 0.02\""}, {"CHSensortype2", "\"UL2 --- 0.02\""},
                  {"CHSensortype3", "\"UL3 --- 0.02\""}, {"CHSensortype5", "\"IL1 --- 0.02\""},
                  {"CHSensortype6", "\"IL2 --- 0.02\""}, {"CHSensortype7", "\"IL3 --- 0.02\""}};
  ASSERT_NO_FATAL_FAILURE(start_recording(options));
  std::filesystem::copy_file(pq_joined_path(VELMORA_CONFIG_DIR, "/sensors.dat"), file("sensors.dat"),
                             std::filesystem::copy_options::overwrite_existing);
  ShellServices services = ShellServices_Get();
  g_mailbox = services.vlmtalk;
  services.vlmtalk = recording_mailbox;
  ShellServices_Register(services);
  g_sent.clear();
  cvi_test_clear_popups();

  // The entry reads the definition the recorder names and builds the panel.
  MenuCallback_Online(0, 0, nullptr, 0);
  const int panel = PanelCollection_ExistPanel("ONLINE_ALL");
  ASSERT_GT(panel, 0) << popups();
  EXPECT_TRUE(sent_beginning("GETDEFNAME"));
  EXPECT_TRUE(sent_beginning("rtdataon\r\n")) << "the panel configures the oscilloscope once";

  // The oscilloscope page: the three voltages and the three currents.
  ASSERT_GT(m_Panel_RT_TRG, 0);
  const char *const channels[] = {"UL1", "UL2", "UL3", "off", "IL1", "IL2", "IL3", "off"};
  for (int c = 0; c < 8; c++) {
    int index = -1;
    ASSERT_GE(GetIndexFromValue(m_Panel_RT_TRG, 2 + c, &index, channels[c]), 0) << channels[c];
    SetCtrlIndex(m_Panel_RT_TRG, 2 + c, index);
  }
  g_RtOscConfig = 0;  // as a changed setting asks

  // The oscilloscope type configures, requests the stream and prepares it.
  g_sent.clear();
  ASSERT_NO_FATAL_FAILURE(activate(panel, "RTO"));
  EXPECT_TRUE(sent_beginning("rtdataon\r\nCHSensortype1\r\n\"UL1\"")) << popups();
  EXPECT_TRUE(sent_beginning("TRIGNOW")) << popups();
  InfoBuffer *scope = display_record(14);
  ASSERT_NE(scope, nullptr);

  // The value table; until the recorder's stream holds data (a loaded
  // machine may take a while) the refresh asks again.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  int table = 0;
  std::vector<std::string> rows;
  while (std::chrono::steady_clock::now() < bound) {
    if (table <= 0 && scope->buffers_freed == 0) {
      EvalForward_Ctrl(14, "trigtabelle", scope->eval_panel, 15, EVENT_COMMIT, scope);
      table = PanelCollection_ExistPanel("TABELLE");
    }
    if (table > 0) {
      rows = table_rows(table);
      if (phase_values(rows).size() == 3) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Online_All_Refresh(panel, kOnlineRefreshButton, EVENT_COMMIT, nullptr, 0, 0);
  }
  ASSERT_GT(table, 0) << popups();
  const std::vector<std::vector<double>> phases = phase_values(rows);
  ASSERT_EQ(phases.size(), 3u) << text_of(table, kTableTextBox);
  // Currents lag by 30 degrees: P = 230 V * 10 A * cos 30 deg (a channel
  // placed one sample late reads 1955.6 W and 0.848), and the line voltages
  // are the phase voltage times the root of 3.
  const double lag = std::acos(-1.0) / 6;
  for (const std::vector<double> &phase : phases) {
    EXPECT_NEAR(phase[0], 230.0, 2.3) << text_of(table, kTableTextBox);
    EXPECT_NEAR(phase[1], 10.0, 0.1) << text_of(table, kTableTextBox);
    ASSERT_GE(phase.size(), 5u) << text_of(table, kTableTextBox);
    EXPECT_NEAR(phase[2], 2300.0 * std::cos(lag), 23.0) << text_of(table, kTableTextBox);
    EXPECT_NEAR(phase[4], std::cos(lag), 0.01) << text_of(table, kTableTextBox);
  }
  const std::vector<double> lines = line_values(rows);
  ASSERT_EQ(lines.size(), 3u) << text_of(table, kTableTextBox);
  for (double v : lines) EXPECT_NEAR(v, 230.0 * std::sqrt(3.0), 4.0) << text_of(table, kTableTextBox);

  // The table's Excel item: the workbook the export macro makes of it holds
  // phase 1's voltage in its cell, and LibreOffice opens it.
  {
    OfficeFolder office;
    namespace fs = std::filesystem;
    fs::create_directories(file("macros"));
    fs::copy_file(pq_joined_path(VELMORA_MACRO_DIR, "/ExcelExport.xls"), file("macros/ExcelExport.xls"),
                  fs::copy_options::overwrite_existing);
    fs::create_directories(file("temp"));
    fs::create_directories(file("archive"));
    WriteAppIniFile("EXPORT", "TempPath", file("temp").c_str(), 1);
    WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("macros").c_str(), 1);
    WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", file("archive").c_str(), 1);
    wordexport(0, kExportItemExcel, nullptr, table);
    std::string xlsx;
    for (const auto &e : fs::directory_iterator(file("archive")))
      if (e.path().extension() == ".xlsx") xlsx = e.path().string();
    ASSERT_FALSE(xlsx.empty()) << "no workbook of the value table" << popups();
    const std::string cells = openpyxl_cells(xlsx);
    // Phase 1's row is the table's first with numbers: its voltage in B.
    double voltage = 0.0;
    int phaseRow = 0;
    std::istringstream read(cells);
    for (std::string line; std::getline(read, line);) {
      std::istringstream words(line);
      std::string cell, type, value;
      words >> cell >> type >> value;
      if (cell.size() < 2 || cell[0] != 'B' || (type != "float" && type != "int")) continue;
      const int row = std::atoi(cell.c_str() + 1);
      if (phaseRow == 0 || row < phaseRow) {
        phaseRow = row;
        voltage = std::atof(value.c_str());
      }
    }
    EXPECT_NEAR(voltage, 230.0, 2.3) << cells;
    EXPECT_FALSE(convert(office, xlsx, "csv", "csv").empty()) << "LibreOffice could not open " << xlsx;
  }

  // Two ticks of the automatic refresh write the emptied table again (a
  // tick that finds no new data yet leaves it empty: the next one comes).
  SetCtrlVal(panel, kOnlineRefreshInterval, 1.0);
  timerin(panel, kOnlineRefreshInterval, EVENT_COMMIT, nullptr, 0, 0);
  SetCtrlVal(panel, kOnlineAutoRefresh, 1);
  timer_manual(panel, kOnlineAutoRefresh, EVENT_COMMIT, nullptr, 0, 0);
  for (int refresh = 0; refresh < 2; refresh++) {
    SCOPED_TRACE(refresh);
    ResetTextBox(table, kTableTextBox, "");
    std::vector<std::vector<double>> again;
    const auto tickBound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (again.size() != 3 && std::chrono::steady_clock::now() < tickBound) {
      g_sent.clear();
      cvi_test_advance(1.0);
      EXPECT_TRUE(sent_beginning("TRIGNOW")) << "the timer refreshed" << popups();
      again = phase_values(table_rows(table));
      if (again.size() != 3) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(again.size(), 3u) << text_of(table, kTableTextBox) << popups();
    for (const std::vector<double> &phase : again) {
      EXPECT_NEAR(phase[0], 230.0, 2.3);
      EXPECT_NEAR(phase[1], 10.0, 0.1);
    }
  }
  SetCtrlVal(panel, kOnlineAutoRefresh, 0);
  timer_manual(panel, kOnlineAutoRefresh, EVENT_COMMIT, nullptr, 0, 0);

  // The event type: its list comes from the recorder's online event list
  // (GETEVENTS), with every kind the program knows, the dips among them.
  // The recorder holds an event in that list only until it has stored it
  // (a fraction of a second), so which events it shows is not waited on.
  ASSERT_NO_FATAL_FAILURE(activate(panel, "RTC"));
  const int eventSet = get_eval_set_handle(16);
  ASSERT_GT(eventSet, 0);
  InfoBuffer *events = display_record(16);
  ASSERT_NE(events, nullptr);
  g_sent.clear();
  Ereignis(eventSet, 2, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_TRUE(sent_beginning("GETEVENTS")) << popups();
  ASSERT_GT(events->event_panel, 0) << popups();
  EXPECT_NE(kinds(events->event_panel).find("Dips (E)"), std::string::npos) << kinds(events->event_panel) << popups();
}

}  // namespace
