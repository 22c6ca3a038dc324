/*
 * Runs the online panel with real panel files and messages, but with a scripted mailbox, a
 * scripted definition reader and recording acquisitions. SetUp first opens the main window, then
 * resets and registers the modules, and puts the doubles and services in last. The mailbox and the
 * reader are plain functions that reach the running test through g_test, where they find their
 * answers and leave what they received.
 */
#include "online_panel_fixture.h"
#include "definition/def_registry.h"

#include <filesystem>

#include "acquisition_doubles.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "online/online_panel.h"
#include "shell/cfg.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/shell_services.h"
#include "shell/velmora_main.h"
#include "trigger/transient_panel.h"
#include "trigger/trigaus.h"
#include "views/cbema_view.h"
#include "views/ereign.h"

namespace {
OnlineModuleTest *g_test = nullptr;
std::string g_reply;

// A command must match a key of replies_ exactly. The answer is kept in g_reply because the caller
// gets a pointer to it, which holds until the next command.
char *mailbox(const char *, const char *command) {
  g_test->sent_.push_back(command);
  auto found = g_test->replies_.find(command);
  g_reply = found == g_test->replies_.end() ? "" : found->second;
  return g_reply.data();
}

int definition_reader(const char *path, int remote, long expected, int) {
  g_test->reads_.push_back(std::string(path) + " " + std::to_string(remote) + " " + std::to_string(expected));
  return g_test->readResult_;
}
}  // namespace

void OnlineModuleTest::SetUp() {
  GraphPrepTest::SetUp();
  // Set before the two scripted services are registered, since they use it without a check.
  g_test = this;
  installBuiltMessages();
  Messages_ResetForTests();
  previousDir_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_);  // "statevlm.dat" lives in the working folder
  ASSERT_EQ(DiplayMainPanel(), 0);
  EvalForward_Clear();
  EvalSets_ResetForTests();
  EvaluationPanel_ResetForTests();
  FileTypeChoice_ResetForTests();
  TrigAus_ResetForTests();
  EvaluationPanel_RegisterCallbacks();
  EventPanel_Register();
  EventPanel_RegisterCallbacks();
  CbemaView_Register();  // the CBEMA button of the event set panel
  TrigAus_Register();
  TransientPanel_Register();
  OnlinePanel_ResetForTests();
  OnlinePanel_Register();
  // The doubles are reset before the pages are loaded and handed over, because the reset sets the
  // page handles to 0.
  AcquisitionDoubles_Reset();
  oscPage_ = LoadPanel(0, pq_joined_path(ONLINE_TEST_DIR, "/online_pages.uir"), 1);
  tnPage_ = LoadPanel(0, pq_joined_path(ONLINE_TEST_DIR, "/online_pages.uir"), 2);
  ASSERT_GT(oscPage_, 0);
  ASSERT_GT(tnPage_, 0);
  AcquisitionDoubles_SetPages(oscPage_, tnPage_);
  ShellServices services = ShellServices_Get();
  services.vlmtalk = mailbox;
  services.read_def = definition_reader;
  ShellServices_Register(services);
  messystemflag = 0;
}

void OnlineModuleTest::TearDown() {
  // The panel is closed while the doubles are still in, so that acquisition calls made on closing
  // reach them and not the real module.
  if (int open = PanelCollection_ExistPanel("ONLINE_ALL")) Online_Pan_Close(open, 0, EVENT_COMMIT, nullptr, 0, 0);
  OnlinePanel_ResetForTests();
  AcquisitionDoubles_Remove();
  FileTypenDeInitialisieren();
  EvalForward_Clear();
  EvalSets_ResetForTests();
  messystemflag = 0;
  g_DefFileName[0] = '\0';
  std::filesystem::current_path(previousDir_);
  // Cleared only after the panel is closed and the modules are reset, as a mailbox call until then
  // still needs the test.
  g_test = nullptr;
  GraphPrepTest::TearDown();
}

void OnlineModuleTest::useOnlineTypes(const std::vector<std::string> &tags) {
  // No ordinary file types, only online ones: the tag "RTO" as first type gives "RtFiletype1" and
  // "RTO .rt RTOCX2".
  std::string text = "NrOfFiletypes\n0\nNrOfRtFiletypes\n" + std::to_string(tags.size()) + "\n";
  for (size_t i = 0; i < tags.size(); i++)
    text += "RtFiletype" + std::to_string(i + 1) + "\n" + tags[i] + " .rt " + tags[i] + "CX2\n";
  writeFile(file("Online.cfg"), text);
  ASSERT_EQ(FileTypenInitialisieren("Online.cfg"), 0);
}

int OnlineModuleTest::onlinePanel() { return PanelCollection_ExistPanel("ONLINE_ALL"); }

int OnlineModuleTest::button(int row) { return m_RtChoose ? m_RtChoose->rowButtons[row] : 0; }

int OnlineModuleTest::dimmed(int panel, int control) {
  // The start value -1 remains if the attribute cannot be read, so that neither an expected 0 nor
  // an expected 1 passes by accident.
  int value = -1;
  GetCtrlAttribute(panel, control, ATTR_DIMMED, &value);
  return value;
}

int OnlineModuleTest::visible(int panel, int control) {
  int value = -1;
  GetCtrlAttribute(panel, control, ATTR_VISIBLE, &value);
  return value;
}
