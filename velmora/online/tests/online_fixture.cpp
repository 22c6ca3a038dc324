/*
 * Runs the online display's tests on real panels while a script plays the recorder. SetUp enters
 * the test folder, registers the callbacks that panel files name and swaps the mailbox service; a
 * test then builds a chooser with onlineChooser before it asks for a set with evalSet, which needs
 * the current chooser. The script and the received commands are static because the mailbox is a
 * plain function without a test object, so SetUp empties them for each test.
 */
#include "online_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_chooser.h"
#include "online/online_acquisition.h"
#include "online/online_feeders.h"
#include "online/online_panel.h"
#include "online/online_settings.h"
#include "shell/cfg.h"
#include "shell/shell_services.h"
#include "trigger/transient_panel.h"
#include "trigger/trigaus.h"
#include "views/m4_front_end.h"

std::deque<std::string> OnlineTest::replies_;
std::vector<std::string> OnlineTest::commands_, OnlineTest::stations_;

namespace {

// The mailbox as the online display reaches it; an unscripted command finds
// no recorder.
char *scripted_mailbox(const char *station, const char *command) {
  // The caller gets a pointer into this string, so it must outlive the call; the next command
  // overwrites it.
  static std::string last;
  OnlineTest::stations_.push_back(station ? station : "");
  OnlineTest::commands_.push_back(command ? command : "");
  if (OnlineTest::replies_.empty()) {
    last = "NOK DEVICE NOT AVAILABLE";
  } else {
    last = OnlineTest::replies_.front();
    OnlineTest::replies_.pop_front();
  }
  return last.data();
}

}  // namespace

void OnlineTest::SetUp() {
  EvaluationPanelTest::SetUp();
  // The program runs in its folder: "statevlm.dat" is found there.
  std::filesystem::current_path(dir_);
  TrigAus_Register();
  TransientPanel_Register();
  M4FrontEnd_Register();
  OnlineSettings_RegisterCallbacks();
  OnlinePanel_Register();  // the online panel's callbacks, which its panel file names
  // The services are read, changed in one entry and registered again, so that the other services
  // stay in place.
  ShellServices services = ShellServices_Get();
  services.vlmtalk = scripted_mailbox;
  ShellServices_Register(services);
  replies_.clear();
  commands_.clear();
  stations_.clear();
  g_RtOscConfig = g_RtTnConfig = 0;
  for (uint32_t &word : m_DIConfig) word = 0;
  OnlineFeeders_Reset();
  connectAs(1, "DEV");
}

void OnlineTest::TearDown() {
  OnlineSettings_Discard();
  if (chooserPanel_ > 0) CloseFileTypeChoose(chooserPanel_);
  EvalSets_ResetForTests();
  OnlineFeeders_Reset();
  g_RtOscConfig = g_RtTnConfig = 0;
  EvaluationPanelTest::TearDown();
}

int OnlineTest::onlineChooser(const std::vector<std::string> &tags) {
  std::string text = "NrOfRtFiletypes\n" + std::to_string(tags.size()) + "\n";
  // Numbering starts at 1: for a first tag "RTO" this adds "RtFiletype1" and then "RTO IRT
  // K31CX2".
  for (size_t i = 0; i < tags.size(); i++)
    text += "RtFiletype" + std::to_string(i + 1) + "\n" + tags[i] + " I" + tags[i].substr(0, 2) + " K31CX2\n";
  writeFile(file("Online.cfg"), text);
  EXPECT_EQ(FileTypenInitialisieren("Online.cfg"), 0);
  chooserPanel_ = CreateFileTypeChoose("FileTyp_.uir", 3, 0, 2, "FileTyp_.uir", 2, static_cast<int>(tags.size()), "RtFiletype");
  EXPECT_GT(chooserPanel_, 0);
  return chooserPanel_;
}

int OnlineTest::evalSet(int set) {
  // Indexed by set number: set 14 gets button 2, set 15 button 7, set 16 button 3 and set 17
  // button 6. The set must stay below 18.
  const int buttons[18] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 3, 6};
  FileTypeChoose *chooser = FileTypeChooser_Current();
  // ASSERT macros need a void function, so a missing chooser is reported here and left through the
  // explicit return.
  EXPECT_NE(chooser, nullptr);
  if (!chooser) return 0;
  construct_eval_set(set, chooser->evalChoicePanel, buttons[set], nullptr);
  int panel = get_eval_set_handle(set);
  EXPECT_GT(panel, 0) << "set " << set;
  return panel;
}

void OnlineTest::choose(int panel, int ring, const char *value) {
  int index = -1;
  // A failed ASSERT leaves only this function; the calling test goes on with the ring unchanged.
  ASSERT_GE(GetIndexFromValue(panel, ring, &index, value), 0) << value;
  ASSERT_GE(index, 0) << value;
  SetCtrlIndex(panel, ring, index);
}

std::string OnlineTest::ringValue(int panel, int ring) {
  int index = -1;
  char value[256] = "";
  // With no selected item the result is an empty string.
  if (GetCtrlIndex(panel, ring, &index) >= 0 && index >= 0) GetValueFromIndex(panel, ring, index, value);
  return value;
}

std::string OnlineTest::ringLabel(int panel, int ring, int index) {
  char label[256] = "";
  GetLabelFromIndex(panel, ring, index, label);
  return label;
}

int OnlineTest::ringCount(int panel, int ring) {
  int count = 0;
  GetNumListItems(panel, ring, &count);
  return count;
}

int OnlineTest::intValue(int panel, int control) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  return value;
}

std::string OnlineTest::text(int panel, int control, int attribute) {
  char value[512] = "";
  GetCtrlAttribute(panel, control, attribute, value);
  return value;
}
