// The online settings dialog. Its pages are children of the dialog, shown one
// at a time under the tab buttons; their values are what the acquisitions
// send, and "statevlm.dat" carries them from one online panel to the next.
#include "online_settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "editors/trigger_pages.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/trigger_captions.h"
#include "online_panel.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/shell_standins.h"
#include "stations/station_list.h"

// Builds the dialog with up to three pages, fills their lists from a sensor file and swaps the
// pages under the tabs. CreateSettings is the entry: it discards the previous dialog, loads one
// page per configured file type, then fills each page before recalling its saved state. These four
// handles are the shared state, and 0 means not built; the other functions test for that instead
// of failing. OK saves the pages and restarts the online panel, while Cancel recalls what was
// saved last.
int m_Panel_RT = 0;
int m_Panel_RT_TRG = 0;
int m_Panel_RT_TN = 0;
int m_Panel_DIG_ONLINE = 0;

namespace {

// The two kinds are compared with the chooser's rowKinds and also index its settingsPanels, so
// they must stay equal to the kinds 12 and 13 the refresh switches on. kSecondGeneration and
// kDigitalRecorder are arguments of get_verbindflag, not kinds.
enum {
  kOscKind = 12,
  kTnKind = 13,
  kSecondGeneration = 4,
  kDigitalRecorder = 3,
  kOscRings = 8,
  kTnRings = 4,
  kSensorWordSize = 21,  // 20 characters and the end
  kSensorWords = 100,
  kDigitalColumns = 3,
  kDigitalRows = kOnlineDigitalGroupRows + kOnlineDigitalNameRows,
  kRingValueSize = 256,
};

const char *const kPanelFile = "online.uir";
const char *const kStateFile = "statevlm.dat";
const char *const kSensorsFile = "sensors.dat";
const int kTableOptions[] = {ATTR_TABLE_OPTION_1523, ATTR_TABLE_OPTION_1524, ATTR_TABLE_OPTION_1525};

// Reading an attribute serves only as a probe: the call fails on a handle that no longer exists.
// The visibility itself is ignored, so a hidden dialog still counts as living.
bool panel_lives(int panel) {
  int visible = 0;
  return panel > 0 && GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

void set_label(int panel, int control, float message) { SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, LRST(message)); }

// A tab is a toggle whose value is 0 while its page is shown, so offText is the caption of the
// chosen tab and onText that of the others.
void set_tab_texts(int dialog, int tab, float onText, float offText) {
  SetCtrlAttribute(dialog, tab, ATTR_ON_TEXT, LRST(onText));
  SetCtrlAttribute(dialog, tab, ATTR_OFF_TEXT, LRST(offText));
}

// A failed read leaves 0. For the oscilloscope points this counts as too few and leads to the
// minimum being set; for the transient points it is below the upper limit and changes nothing.
int int_value(int page, int control) {
  int value = 0;
  GetCtrlVal(page, control, &value);
  return value;
}

// Page 0 is skipped, so callers can pass all handles without asking which pages were built. The
// state number keeps the pages apart within the one file.
void save_state(int page, int state) {
  if (page > 0) SavePanelState(page, kStateFile, state);
}

void recall_state(int page, int state) {
  if (page > 0) RecallPanelState(page, kStateFile, state);
}

// A second-generation recorder sends no fewer than 1024 oscilloscope points.
void least_second_generation_points(void) {
  if (m_Panel_RT_TRG > 0 && get_verbindflag(kSecondGeneration) &&
      int_value(m_Panel_RT_TRG, kOnlineOscPointsCtrl) < kOnlineSecondGenerationPoints)
    SetCtrlVal(m_Panel_RT_TRG, kOnlineOscPointsCtrl, static_cast<int>(kOnlineSecondGenerationPoints));
}

// The dialog must be loaded first, as it becomes the parent. A negative error code is turned into
// 0, so that callers need only one test for a missing page.
int load_page(int resourceId) {
  int page = LoadPanel(m_Panel_RT, kPanelFile, resourceId);
  return page > 0 ? page : 0;
}

void build_oscilloscope_page(FileTypeChoose *chooser) {
  m_Panel_RT_TRG = load_page(kOnlineOscPanel);
  // The chooser is given the handle even when loading failed; the 0 then replaces a handle from an
  // earlier dialog.
  if (chooser) chooser->settingsPanels[kOscKind] = m_Panel_RT_TRG;
  if (!m_Panel_RT_TRG) return;
  // The eight rings take consecutive messages: k = 0 gives 60.056 and k = 7 gives 60.063.
  for (int k = 0; k < kOscRings; k++) set_label(m_Panel_RT_TRG, kOnlineFirstRing + k, 60.056f + 0.001f * k);
  set_label(m_Panel_RT_TRG, kOnlineOscPointsCtrl, 60.055f);
  ini_TRG_settings(m_Panel_RT_TRG);
  // The lists are filled before the recall, so that the saved choices meet existing entries. The
  // minimum is applied after it, because a state saved with another recorder may bring back a
  // smaller number of points.
  recall_state(m_Panel_RT_TRG, kOnlineOscState);
  least_second_generation_points();
}

void build_digital_page(void) {
  m_Panel_DIG_ONLINE = load_page(kOnlineDigitalPanel);
  if (!m_Panel_DIG_ONLINE) return;
  const int page = m_Panel_DIG_ONLINE, table = kOnlineDigitalTable;
  int columns = 0, rows = 0;
  GetNumTableColumns(page, table, &columns);
  // The table only grows, by what is missing: with one column present, two are appended. Enough
  // columns and rows must exist before the cells below are addressed.
  if (columns < kDigitalColumns) InsertTableColumns(page, table, -1, kDigitalColumns - columns, VAL_CELL_STRING);
  GetNumTableRows(page, table, &rows);
  if (rows < kDigitalRows) InsertTableRows(page, table, -1, kDigitalRows - rows, VAL_CELL_STRING);
  SetTableColumnAttribute(page, table, 1, ATTR_USE_LABEL_TEXT, 1);
  SetTableColumnAttribute(page, table, 2, ATTR_USE_LABEL_TEXT, 1);
  SetTableColumnAttribute(page, table, 1, ATTR_LABEL_TEXT, LRST(60.065f));
  SetTableColumnAttribute(page, table, 2, ATTR_LABEL_TEXT, LRST(60.066f));
  const std::string group = LRST(60.067f);
  for (int row = 1; row <= kOnlineDigitalGroupRows; row++) {
    // MakePoint takes the column first, then the row. Each group row gets its numbered caption in
    // column 2 and an integer cell in column 3, which starts at 0.
    SetTableCellVal(page, table, MakePoint(2, row), (group + " " + std::to_string(row)).c_str());
    SetTableCellAttribute(page, table, MakePoint(3, row), ATTR_CELL_TYPE, VAL_CELL_INTEGER);
    SetTableCellVal(page, table, MakePoint(3, row), 0);
  }
  for (int option : kTableOptions) SetCtrlAttribute(page, table, option, 0);
  // Recalled last, so that the saved cells replace the defaults written above.
  recall_state(page, kOnlineDigitalState);
}

void build_transient_page(FileTypeChoose *chooser) {
  m_Panel_RT_TN = load_page(kOnlineTnPanel);
  if (chooser) chooser->settingsPanels[kTnKind] = m_Panel_RT_TN;
  if (!m_Panel_RT_TN) return;
  for (int k = 0; k < kTnRings; k++) set_label(m_Panel_RT_TN, kOnlineFirstRing + k, 60.070f + 0.001f * k);
  set_label(m_Panel_RT_TN, kOnlineTnPointsCtrl, 60.069f);
  ini_TN_settings(m_Panel_RT_TN);
  // Checked after the recall, since the saved state may come from a recorder that allowed more
  // points.
  recall_state(m_Panel_RT_TN, kOnlineTnState);
  // Only a second-generation recorder records longer transients.
  if (!get_verbindflag(kSecondGeneration) &&
      int_value(m_Panel_RT_TN, kOnlineTnPointsCtrl) > kOnlineFirstGenerationTnPoints)
    SetCtrlVal(m_Panel_RT_TN, kOnlineTnPointsCtrl, static_cast<int>(kOnlineFirstGenerationTnPoints));
}

int page_of_tab(int tab) {
  switch (tab) {
    case kOnlineOscTab: return m_Panel_RT_TRG;
    case kOnlineTnTab: return m_Panel_RT_TN;
    case kOnlineDigitalTab: return m_Panel_DIG_ONLINE;
    default: return 0;
  }
}

// The words of "sensors.dat" (read whole) between "Online" and the next
// "Ende", or the end of the file; false when the file cannot be read.
bool online_sensor_words(std::vector<std::string> *words) {
  char path[1024] = "";
  GetFullPathFromProject(kSensorsFile, path);
  FILE *file = std::fopen(path, "rb");
  if (!file) return false;
  std::string content;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) content.append(block, n);
  std::fclose(file);
  // The result is also false when the file was read but holds no word "Online"; fill_rings shows
  // the same message in both cases.
  return OnlineSettings_OnlineWords(content, words);
}

// The recorded caption of a sensor word; a word without one shows itself.
std::string sensor_caption(const std::string &word) {
  int id = beschriftungen(word.c_str());
  return id == kUnknownCaptionId ? word : std::string(LRST(static_cast<float>(id)));
}

// Replaces the entries of the first `rings` rings with the sensor words, each shown by its caption
// and carrying the word itself as value. Without a word list a message appears and the rings keep
// their entries. The points label is set either way, and the result is 0 in both cases.
int fill_rings(int page, int rings, float missingTitle, float missingText, int pointsCtrl, float pointsLabel) {
  std::vector<std::string> words;
  if (!online_sensor_words(&words)) {
    // Both texts are copied first, so the popup does not depend on what the second LRST call does
    // with the result of the first.
    const std::string title = LRST(missingTitle), text = LRST(missingText);
    MessagePopup(title.c_str(), text.c_str());
  } else {
    for (int k = 0; k < rings; k++) {
      const int ring = kOnlineFirstRing + k;
      char remembered[kRingValueSize] = "";
      int index = -1;
      // The value is remembered, not the index, because a word may have moved in the file: one
      // that stood at index 5 and now stands at 2 is selected at 2. A word that is gone is not
      // selected again.
      if (GetCtrlIndex(page, ring, &index) >= 0 && index >= 0) GetValueFromIndex(page, ring, index, remembered);
      DeleteListItem(page, ring, 0, -1);
      for (const std::string &word : words) InsertListItem(page, ring, -1, sensor_caption(word).c_str(), word.c_str());
      if (GetIndexFromValue(page, ring, &index, remembered) >= 0 && index >= 0) SetCtrlIndex(page, ring, index);
    }
  }
  set_label(page, pointsCtrl, pointsLabel);
  return 0;
}

}  // namespace

// Splits the text at blanks and keeps what stands between the two marks: "A Online UL1 IL1 Ende B"
// gives UL1 and IL1. "Online Ende" gives true with an empty list; without "Online" the result is
// false and the list empty.
bool OnlineSettings_OnlineWords(const std::string &content, std::vector<std::string> *words) {
  words->clear();
  std::vector<std::string> all;
  std::string word;
  // Words longer than 20 characters are cut: the rest is dropped.
  auto finish = [&] {
    // The limit of 100 counts words from the start of the text, including those before "Online";
    // later ones are ignored.
    if (!word.empty() && all.size() < kSensorWords) all.push_back(word);
    word.clear();
  };
  for (char c : content) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
      finish();
    else if (word.size() < kSensorWordSize - 1)
      word += c;
  }
  // The last word has no blank after it when the text ends directly behind it, so it is closed
  // here.
  finish();
  size_t first = 0;
  while (first < all.size() && std::strncmp(all[first].c_str(), "Online", kSensorWordSize - 1) != 0) first++;
  if (first == all.size()) return false;
  // Words hold at most 20 characters, so comparing 20 compares them whole: "Ende1" does not end
  // the list. Case matters.
  for (size_t n = first + 1; n < all.size() && std::strncmp(all[n].c_str(), "Ende", kSensorWordSize - 1) != 0; n++)
    words->push_back(all[n]);
  return true;
}

void OnlineSettings_CaptionDialog(int dialog) {
  SetPanelAttribute(dialog, ATTR_TITLE, LRST(60.052f));
  set_label(dialog, kOnlineDialogLabel1, 60.053f);
  set_label(dialog, kOnlineDialogLabel2, 60.054f);
  // Every tab's texts: a tab whose page is not built is hidden.
  set_tab_texts(dialog, kOnlineOscTab, 60.088f, 60.089f);
  set_tab_texts(dialog, kOnlineDigitalTab, 60.086f, 60.087f);
  set_tab_texts(dialog, kOnlineTnTab, 60.090f, 60.091f);
}

int CreateSettings(void) {
  // Must come first: it clears the page handles, which the loop below reads as "already built"
  // when a kind occurs in several rows.
  OnlineSettings_Discard();
  FileTypeChoose *chooser = FileTypeChooser_Current();
  int dialog = MyLoadPanel(0, kPanelFile, kOnlineDialogPanel, 0);
  m_Panel_RT = dialog > 0 ? dialog : 0;
  if (chooser) chooser->onlineSettingsPanel = m_Panel_RT;
  if (!m_Panel_RT) return 0;
  OnlineSettings_CaptionDialog(m_Panel_RT);
  // Without a chooser no page is built and all tabs stay hidden. The second bound keeps the row
  // inside the kinds table whatever the count says.
  for (int row = 0; chooser && row < chooser->fileTypeCount && row < kFileTypeKinds; row++) {
    switch (chooser->rowKinds[row]) {
      case kOscKind:
        if (m_Panel_RT_TRG) break;
        build_oscilloscope_page(chooser);
        // The digital inputs have no file type of their own; their page comes along with the
        // oscilloscope page.
        if (m_Panel_RT_TRG && get_verbindflag(kDigitalRecorder)) build_digital_page();
        break;
      case kTnKind:
        if (!m_Panel_RT_TN) build_transient_page(chooser);
        break;
      default: break;
    }
  }
  HidePanel(m_Panel_RT);
  // A tab without its page would show an empty dialog.
  SetCtrlAttribute(m_Panel_RT, kOnlineDigitalTab, ATTR_VISIBLE, m_Panel_DIG_ONLINE ? 1 : 0);
  SetCtrlAttribute(m_Panel_RT, kOnlineTnTab, ATTR_VISIBLE, m_Panel_RT_TN ? 1 : 0);
  SetCtrlAttribute(m_Panel_RT, kOnlineOscTab, ATTR_VISIBLE, m_Panel_RT_TRG ? 1 : 0);
  // Last switched is shown: the oscilloscope page when there is one.
  for (int tab : {kOnlineDigitalTab, kOnlineTnTab, kOnlineOscTab}) OnlineSetting_SwitchTabPanels(m_Panel_RT, tab);
  return 0;
}

// Shows the page of one tab and hides the others. A tab without a page changes nothing, which lets
// CreateSettings try all tabs in turn and end on the last one that exists.
int OnlineSetting_SwitchTabPanels(int dialog, int tabButton) {
  const int page = page_of_tab(tabButton);
  if (page <= 0) return 0;
  for (int other : {m_Panel_RT_TRG, m_Panel_RT_TN, m_Panel_DIG_ONLINE})
    if (other > 0) HidePanel(other);
  for (int tab : {kOnlineOscTab, kOnlineTnTab, kOnlineDigitalTab}) SetCtrlVal(dialog, tab, 1);
  SetCtrlVal(dialog, tabButton, 0);
  int top = 0, left = 0, height = 0, width = 0;
  // The oscilloscope tab is the reference for the layout, whichever tab was chosen. With top 10,
  // left 8, height 25 and width 90, the page lies at top 35, left 8, is 270 wide, and the frame
  // surrounds it by 2 on each side.
  GetCtrlBoundingRect(dialog, kOnlineOscTab, &top, &left, &height, &width);
  SetPanelAttribute(page, ATTR_TITLEBAR_VISIBLE, 0);
  SetPanelAttribute(page, ATTR_FRAME_STYLE, VAL_NO_FRAME);
  SetPanelAttribute(page, ATTR_SIZABLE, 0);
  SetPanelAttribute(page, ATTR_TOP, top + height);
  SetPanelAttribute(page, ATTR_LEFT, left);
  SetPanelAttribute(page, ATTR_WIDTH, 3 * width);
  int pageHeight = 0;
  GetPanelAttribute(page, ATTR_HEIGHT, &pageHeight);
  SetCtrlAttribute(dialog, kOnlinePageFrame, ATTR_TOP, top + height - 2);
  SetCtrlAttribute(dialog, kOnlinePageFrame, ATTR_LEFT, left - 2);
  SetCtrlAttribute(dialog, kOnlinePageFrame, ATTR_HEIGHT, pageHeight + 4);
  SetCtrlAttribute(dialog, kOnlinePageFrame, ATTR_WIDTH, 3 * width + 4);
  // The cover strip hides the lower edge of the chosen tab, so that tab and
  // page read as one.
  int bTop = 0, bLeft = 0, bHeight = 0, bWidth = 0;
  GetCtrlBoundingRect(dialog, tabButton, &bTop, &bLeft, &bHeight, &bWidth);
  SetCtrlVal(dialog, kOnlineTabCover, "");
  SetCtrlAttribute(dialog, kOnlineTabCover, ATTR_TOP, bTop + height - 2);
  SetCtrlAttribute(dialog, kOnlineTabCover, ATTR_LEFT, bLeft + 2);
  SetCtrlAttribute(dialog, kOnlineTabCover, ATTR_HEIGHT, bHeight);
  SetCtrlAttribute(dialog, kOnlineTabCover, ATTR_WIDTH, bWidth - 4);
  SetCtrlAttribute(dialog, kOnlineTabCover, ATTR_ZPLANE_POSITION, 0);
  DisplayPanel(page);
  int visible = 0;
  GetPanelAttribute(dialog, ATTR_VISIBLE, &visible);
  // While CreateSettings runs the dialog is hidden, and its page is not made active.
  if (visible) SetActivePanel(page);
  return 0;
}

int Online_All_Settings(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT || !m_Panel_RT) return 0;
  Registered_FileTypeHandle(panel);
  DisplayPanel(m_Panel_RT);
  SetPanelAttribute(m_Panel_RT, ATTR_ZPLANE_TO_FRONT, 1);
  return 0;
}

void OnlineSettings_SaveStates(void) {
  save_state(m_Panel_RT_TRG, kOnlineOscState);
  save_state(m_Panel_RT_TN, kOnlineTnState);
  save_state(m_Panel_DIG_ONLINE, kOnlineDigitalState);
}

// The points are raised before saving, so the file holds the corrected number. Saving must precede
// the restart, because CreateSettings discards the pages and takes their values from the file.
int OnlineSetting_OK(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  least_second_generation_points();
  OnlineSettings_SaveStates();
  HidePanel(m_Panel_RT);
  if (int online = PanelCollection_ExistPanel("ONLINE_ALL")) Online_Pan_Close(online, 0, EVENT_COMMIT, nullptr, 0, 0);
  Rt_Panel_Start_Proc();
  return 0;
}

int OnlineSetting_Cancel(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  recall_state(m_Panel_RT_TRG, kOnlineOscState);
  recall_state(m_Panel_RT_TN, kOnlineTnState);
  recall_state(m_Panel_DIG_ONLINE, kOnlineDigitalState);
  HidePanel(m_Panel_RT);
  return 0;
}

// Reacts to the press itself and answers -1, where other events give 0. The values of all three
// tabs have then been set by OnlineSetting_SwitchTabPanels.
static int switch_on_click(int panel, int control, int event) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  OnlineSetting_SwitchTabPanels(panel, control);
  return -1;
}
int OnlineSetting_Oszi(int panel, int control, int event, void *, int, int) { return switch_on_click(panel, control, event); }
int OnlineSetting_Trans(int panel, int control, int event, void *, int, int) { return switch_on_click(panel, control, event); }
int OnlineSetting_Digital(int panel, int control, int event, void *, int, int) {
  return switch_on_click(panel, control, event);
}

int OnlineSetting_Rahmen(int panel, int, int, void *, int, int) {
  SetActiveCtrl(panel, kOnlineDialogLabel1);
  return -1;
}

int start_online_digital(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT && m_Panel_DIG_ONLINE > 0) DisplayPanel(m_Panel_DIG_ONLINE);
  return 0;
}

int OnlineDigCancel(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT && m_Panel_DIG_ONLINE > 0) HidePanel(m_Panel_DIG_ONLINE);
  return 0;
}

// The message for the title comes before the one for the text in these arguments.
int ini_TRG_settings(int page) { return fill_rings(page, kOscRings, 60.083f, 60.082f, kOnlineOscPointsCtrl, 60.085f); }
int ini_TN_settings(int page) { return fill_rings(page, kTnRings, 60.079f, 60.078f, kOnlineTnPointsCtrl, 60.081f); }

int get_dig_handle(void) { return m_Panel_DIG_ONLINE; }

void OnlineSettings_Discard(void) {
  // The pages are children of the dialog and go with it.
  if (panel_lives(m_Panel_RT)) DiscardPanel(m_Panel_RT);
  // Cleared even when the dialog was already gone, so that no stale page handle is used
  // afterwards.
  m_Panel_RT = m_Panel_RT_TRG = m_Panel_RT_TN = m_Panel_DIG_ONLINE = 0;
}

void OnlineSettings_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(Online_All_Settings), CVI_CTRL_CALLBACK(OnlineSetting_OK),
      CVI_CTRL_CALLBACK(OnlineSetting_Cancel), CVI_CTRL_CALLBACK(OnlineSetting_Oszi),
      CVI_CTRL_CALLBACK(OnlineSetting_Trans),  CVI_CTRL_CALLBACK(OnlineSetting_Digital),
      CVI_CTRL_CALLBACK(OnlineSetting_Rahmen), CVI_CTRL_CALLBACK(start_online_digital),
      CVI_CTRL_CALLBACK(OnlineDigCancel),      CVI_CTRL_CALLBACK(Reset_Online_Refresh),
  };
  // The count follows from the table, so a new callback needs only a row.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
  TriggerPages_RegisterCallbacks();
}
