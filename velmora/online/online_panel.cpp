// The online panel: a file-type chooser of the online file types (RTO 12,
// RTT 13, RTC 15, RT4 17), built with every online acquisition configured
// once; a click on a file-type button activates it (its acquisition, its
// evaluation set and panel); closing forgets the acquisitions, so the next
// panel configures the recorder again.
#include <cstdio>
#include <initializer_list>

#include "online_panel.h"
#include "cvi_callbacks.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_menu.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "link/online_frequency.h"
#include "online_acquisition.h"
#include "online_feeders.h"
#include "online_settings.h"
#include "shell/cfg.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/velmora_main.h"
#include "stations/station_list.h"
#include "trigger/transient_panel.h"
#include "trigger/trigaus.h"

// Builds the online chooser and carries out the activation of its file types. Rt_Panel_Start_Proc
// creates the panel and the settings, then sends every file-type button through FileRtTypeActive
// in its configure-only form; a user's click later takes the same path with data and panels. Each
// activation constructs the evaluation sets of the type first and then calls the acquisition
// belonging to them. m_RtChoose and m_ActiveRtFileType are the shared state: both are null while
// no panel is open, and the second is also null until the user picks a type. Online_Pan_Close
// clears them and ends the acquisitions.
FileTypeChoose *m_RtChoose = nullptr;
FileType *m_ActiveRtFileType = nullptr;
int m_NrOfRtFiletypes = 0;
int m_OnlineRefreshBusy = 0;
// Read by the link code through the getter that OnlinePanel_Register hands over.
float m_OnlineNominalFrequency = 50.0f;

namespace {

// The last four are evaluation numbers, as they stand in a file type's evaluations list. They are
// a different numbering from the file types, so 15 and 17 mean something else in each.
enum {
  kOnlinePanelId = 3,
  kEvalChoicePanelId = 2,
  kPanelTop = 40,
  kPanelLeft = 10,
  kSecondGeneration = 4,
  kRestrictedProgramType = 2,
  kEvalSetPanelButton = 5,  // the control the set panels' openers are pressed with
  kOscilloscope = 14,
  kTransients = 15,
  kEvents = 16,
  kFeeders = 17,
};
const char kFileTypePanels[] = "FileTyp_.uir";

OnlineAcquisitionCalls default_calls() {
  OnlineAcquisitionCalls calls{};
  calls.oscilloscope = OnlineOscSettings;
  calls.transients = OnlineTnSettings;
  calls.feeders = OnlineM40Settings;
  calls.close = OnlineAcquisition_Close;
  calls.create_settings = CreateSettings;
  calls.discard_settings = OnlineSettings_Discard;
  calls.save_states = OnlineSettings_SaveStates;
  calls.digital_page = get_dig_handle;
  return calls;
}

// Acquisitions and settings are called through this table. OnlinePanel_AcquisitionCalls returns
// the table itself, so a replaced entry works from the next call on, until
// OnlinePanel_ResetAcquisitionCalls restores the defaults.
OnlineAcquisitionCalls g_calls = default_calls();

// The chooser travels as the panel's callback data. A panel number of 0 or below, or a failed
// read, gives null, which callers have to expect.
FileTypeChoose *chooser_of(int panel) {
  void *data = nullptr;
  if (panel <= 0 || GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<FileTypeChoose *>(data);
}

// Each evaluation button carries its record as callback data, in the same way as the panel carries
// the chooser.
InfoBuffer *record_of_button(int choicePanel, int button) {
  void *data = nullptr;
  if (choicePanel <= 0 || button <= 0 || GetCtrlAttribute(choicePanel, button, ATTR_CALLBACK_DATA, &data) < 0)
    return nullptr;
  return static_cast<InfoBuffer *>(data);
}

void set_texts(int panel) {
  SetPanelAttribute(panel, ATTR_TITLE, LRST(60.033f));
  SetCtrlAttribute(panel, kOnlineRefreshInterval, ATTR_LABEL_TEXT, LRST(60.034f));
  SetCtrlAttribute(panel, kOnlineAutoRefresh, ATTR_ON_TEXT, LRST(60.037f));
  SetCtrlAttribute(panel, kOnlineAutoRefresh, ATTR_OFF_TEXT, LRST(60.036f));
  SetCtrlAttribute(panel, kOnlineTriggerControl, ATTR_LABEL_TEXT, LRST(60.038f));
  SetCtrlVal(panel, kOnlineInfoText, LRST(60.035f));
}

// One evaluation of the activated file type: its set, then its acquisition.
// The acquisition's result (0 for the sets without one).
int activate_evaluation(int panel, int evaluation, int configureOnly) {
  const int choicePanel = m_RtChoose->evalChoicePanel;
  const int button = ChoiceButton_OfEvaluation(evaluation);
  // The set has to exist before the acquisition runs: the oscilloscope configuration reads the
  // channel controls of set 14, and the feeder request fills the list on the panel of set 17.
  construct_eval_set(evaluation, choicePanel, button, record_of_button(choicePanel, button));
  switch (evaluation) {
    case kOscilloscope:
      // The trigger control belongs to the oscilloscope of recorders other than the second
      // generation. The other three evaluations hide it, so with several evaluations in one type
      // the last of them decides.
      SetCtrlAttribute(panel, kOnlineTriggerControl, ATTR_VISIBLE, Get_ConnectedDevice() == kSecondGeneration ? 0 : 1);
      return g_calls.oscilloscope(m_Panel_RT_TRG, configureOnly);
    case kTransients:
      SetCtrlAttribute(panel, kOnlineTriggerControl, ATTR_VISIBLE, 0);
      return g_calls.transients(m_Panel_RT_TN, configureOnly);
    case kEvents:
      SetCtrlAttribute(panel, kOnlineTriggerControl, ATTR_VISIBLE, 0);
      return 0;
    case kFeeders:
      // The feeder list is fetched also when only configuring.
      SetCtrlAttribute(panel, kOnlineTriggerControl, ATTR_VISIBLE, 0);
      g_calls.feeders(0);
      return 0;
    default: return 0;
  }
}

void open_evaluation_panel(int evaluation, int noPanel) {
  const int choicePanel = m_RtChoose->evalChoicePanel;
  const int button = ChoiceButton_OfEvaluation(evaluation);
  InfoBuffer *record = record_of_button(choicePanel, button);
  // The set is chosen even with noPanel, which only holds back the opening of its panel. Of the
  // evaluations, just the oscilloscope and the transients have a panel opened here.
  ChooseEvaluationSet(choicePanel, button, EVENT_COMMIT, record, 0, 0);
  if (noPanel || !record) return;
  if (evaluation == kOscilloscope) load_oszipanel(record->eval_panel, kEvalSetPanelButton, EVENT_COMMIT, record, 0, 0);
  if (evaluation == kTransients) load_transpanel(record->eval_panel, kEvalSetPanelButton, EVENT_COMMIT, record, 0, 0);
}

void close_if_open(const char *name, CtrlCallbackPtr close) {
  // The close callback is called directly with a commit event, as if its control had been pressed,
  // because these callbacks may ignore other events.
  if (int panel = PanelCollection_ExistPanel(name)) close(panel, 0, EVENT_COMMIT, nullptr, 0, 0);
}

// These two adapters give the functions the signatures of the forwarding table. The page is
// fetched through g_calls, so a replaced entry is used here as well.
int dig_handle(int) { return g_calls.digital_page(); }
int online_unc(int, const char *reply) { return get_online_UNC(reply); }

}  // namespace

OnlineAcquisitionCalls &OnlinePanel_AcquisitionCalls(void) { return g_calls; }
void OnlinePanel_ResetAcquisitionCalls(void) { g_calls = default_calls(); }

int get_RtFileTypePanelHandle(void) { return m_RtChoose ? m_RtChoose->panel : 0; }

float GetOnlineNominalFrequency(void) { return m_OnlineNominalFrequency; }

// Opens the panel with each acquisition configured but no type active. Returns 0 once the panel is
// built, or the result of CreateFileTypeChoose when that is 0 or below; nothing but the closed
// panels and cleared flags has then changed on the recorder's side.
int Rt_Panel_Start_Proc(void) {
  SetWaitCursor(1);
  close_if_open("AUSWERT", Auswert_Pan_Close);
  close_if_open("TRANSFER", services::Transfer_Pan_Close);
  close_if_open("SETTING", services::Setting_Close);
  // With both flags at 0 the activation loop below configures the acquisitions anew, whatever an
  // earlier panel had left.
  g_RtTnConfig = 0;
  g_RtOscConfig = 0;
  MenuMessungVorbereiten();
  get_int_cfg("NrOfRtFiletypes", 1, &m_NrOfRtFiletypes);
  const int panel = CreateFileTypeChoose(kFileTypePanels, kOnlinePanelId, 0, kOnlineFileTypeTemplate, kFileTypePanels,
                                         kEvalChoicePanelId, m_NrOfRtFiletypes, "RtFiletype");
  if (panel <= 0) {
    SetWaitCursor(0);
    return panel;
  }
  SetPanelPos(panel, kPanelTop, kPanelLeft);
  set_texts(panel);
  SetCtrlAttribute(panel, kOnlineTriggerControl, ATTR_VISIBLE, 0);
  if (Get_ProgrammType() == kRestrictedProgramType) SetCtrlAttribute(panel, kOnlineSettingsButton, ATTR_DIMMED, 1);
  SetCtrlAttribute(panel, kOnlineRefreshInterval, ATTR_DIMMED, 0);

  m_RtChoose = chooser_of(panel);
  // Has to come before the activation loop, whose acquisitions are given the settings pages.
  g_calls.create_settings();
  Filetype_name = m_RtChoose->tags;
  m_ActiveRtFileType = nullptr;
  if (m_RtChoose->evalChoicePanel > 0) SetCtrlVal(m_RtChoose->evalChoicePanel, kChoiceOnlineBox, 1);

  // Every acquisition once, without data and without panels; the last
  // button first, as the recorder has always been configured.
  for (int row = 0; row < kFileTypeKinds; row++)
    if (m_RtChoose->rowButtons[row] > 0) SetCtrlAttribute(panel, m_RtChoose->rowButtons[row], ATTR_DIMMED, 1);
  for (int row = kFileTypeKinds - 1; row >= 0; row--) {
    const int button = m_RtChoose->rowButtons[row];
    if (button <= 0) continue;
    void *type = nullptr;
    GetCtrlAttribute(panel, button, ATTR_CALLBACK_DATA, &type);
    SetCtrlAttribute(panel, button, ATTR_DIMMED, 1);
    // The two ones are configureOnly and noPanel. The button is dimmed beforehand, and
    // FileRtTypeActive releases it unless its configuration failed. Feeders are the exception to
    // configuring only: their call also requests data.
    FileRtTypeActive(panel, button, EVENT_COMMIT, type, 1, 1);
  }
  // FileRtTypeActive has set each activated button to 1, so they are all released here to show
  // that none is chosen.
  for (int row = 0; row < kFileTypeKinds; row++)
    if (m_RtChoose->rowButtons[row] > 0) SetCtrlVal(panel, m_RtChoose->rowButtons[row], 0);
  // Configured, but none active until the user picks one: a refresh before
  // that has nothing to ask for.
  m_ActiveRtFileType = nullptr;
  m_RtChoose->current = nullptr;

  // Only a count below the second-generation minimum is raised; a larger one set on the page
  // stays.
  int points = 0;
  if (get_verbindflag(kSecondGeneration) && m_Panel_RT_TRG > 0 &&
      GetCtrlVal(m_Panel_RT_TRG, kOnlineOscPointsCtrl, &points) >= 0 && points < kOnlineSecondGenerationPoints)
    SetCtrlVal(m_Panel_RT_TRG, kOnlineOscPointsCtrl, static_cast<int>(kOnlineSecondGenerationPoints));
  // Comes after the possible change of the points count, so the states are taken with the final
  // value.
  g_calls.save_states();

  // The activations above have enabled this button. It is dimmed again because no type is active,
  // and the user's first choice of a type enables it.
  SetCtrlAttribute(panel, kOnlineRefreshButton, ATTR_DIMMED, 1);
  MyDisplayPanel(panel, 0, kKindChild, -1);
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", LRST(60.080f));
  SetWaitCursor(0);
  return 0;
}

// Serves as the button's control callback and as a direct call from Rt_Panel_Start_Proc. The last
// two parameters stand where a control callback receives its event data, so their order and types
// must fit that signature.
int FileRtTypeActive(int panel, int control, int event, void *callbackData, int configureOnly, int noPanel) {
  if (event != EVENT_COMMIT) return 0;
  auto *type = static_cast<FileType *>(callbackData);
  SetCtrlVal(panel, control, 1);
  // Dimmed while the work runs, so that the button takes no second click before the acquisition
  // has answered.
  SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
  SetCtrlAttribute(panel, kOnlineRefreshButton, ATTR_DIMMED, 0);
  SetCtrlAttribute(panel, kOnlineAutoRefresh, ATTR_DIMMED, 0);
  Registered_FileTypeHandle(panel);
  m_RtChoose = chooser_of(panel);
  if (!m_RtChoose || !type) return 0;

  // Availability is built up from nothing for each type, so evaluations of the type chosen before
  // do not remain available.
  for (int &available : m_RtChoose->evaluationAvailable) available = 0;
  m_ActiveRtFileType = type;
  m_RtChoose->current = type;
  Update_filetype_buttons(control);

  int last = 0, result = 0;
  for (int i = 0; i < type->evaluationCount && i < kFileTypeKinds; i++) {
    const int evaluation = type->evaluations[i];
    // The number serves as an index into evaluationAvailable, so values outside 1 to
    // kFileTypeKinds - 1 are passed over; 0 is skipped as an empty entry.
    if (evaluation <= 0 || evaluation >= kFileTypeKinds) continue;
    m_RtChoose->evaluationAvailable[evaluation] = 1;
    result = activate_evaluation(panel, evaluation, configureOnly);
    last = evaluation;
  }
  // Runs after the loop, when the sets of all the type's evaluations have been constructed.
  if (type->chosenEvaluation > 0 && type->chosenEvaluation < kFileTypeKinds)
    open_evaluation_panel(type->chosenEvaluation, noPanel);

  for (int undim : {kOnlineRefreshButton, kOnlineAutoRefresh, kOnlineRefreshInterval})
    SetCtrlAttribute(panel, undim, ATTR_DIMMED, 0);
  // A failed configuration keeps its button dimmed; the other types stay usable.
  const bool failed = (last == kOscilloscope || last == kTransients) && result != 0;
  // With last at 15 and a result of -2 the button stays dimmed; with last at 17 the result is 0
  // and it is released. The function returns 0 in both cases, so callers see a failure only by the
  // dimmed button.
  if (!failed) SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
  return 0;
}

// Reacts to commit events alone. Without a chooser on the panel the settings step is left out, but
// the panel is still closed and the state cleared.
int Online_Pan_Close(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (FileTypeChoose *chooser = chooser_of(panel)) {
    g_calls.discard_settings();
    // Written before CloseFileTypeChoose, so that the chooser no longer names the discarded
    // settings panel when it is closed. The chooser is not touched after that call.
    chooser->onlineSettingsPanel = -1;
  }
  CloseFileTypeChoose(panel);
  m_NrOfRtFiletypes = 0;
  m_ActiveRtFileType = nullptr;
  m_RtChoose = nullptr;
  // Ends a first-generation recorder's oscilloscope stream and forgets both
  // configurations, so the next panel configures the recorder again.
  g_calls.close();
  return 0;
}

// The panel's own callback. When the panel is discarded, the channel selection panels still open
// are taken down with it; when it gains focus, it is registered as the current file-type panel.
int online_panel(int panel, int event, void *, int, int) {
  if (event == EVENT_DISCARD) {
    struct ChannelPanel {
      const char *name;
      PanelCallbackPtr close;
    };
    // Each open panel receives the discard event through its own callback, so its own closing code
    // does the work.
    const ChannelPanel channelPanels[] = {
        {"OSZI", OsziChannelSelectPanel}, {"DIG", DigChannelSelectPanel}, {"TRANSIENTE", TransientsChannelSelectPanel}};
    for (const ChannelPanel &open : channelPanels)
      if (int channels = PanelCollection_ExistPanel(open.name)) open.close(channels, EVENT_DISCARD, nullptr, 0, 0);
  } else if (event == EVENT_GOT_FOCUS) {
    Registered_FileTypeHandle(panel);
  }
  return 0;
}

// CVI panel files refer to callbacks by name, so this belongs before the first
// Rt_Panel_Start_Proc. A new callback used by the online panels needs an entry here.
void OnlinePanel_Register(void) {
  static const CviCallbackEntry callbacks[] = {
      CVI_PANEL_CALLBACK(online_panel),  CVI_CTRL_CALLBACK(Online_Pan_Close), CVI_CTRL_CALLBACK(FileRtTypeActive),
      CVI_CTRL_CALLBACK(timerin),        CVI_CTRL_CALLBACK(timer_manual),     CVI_CTRL_CALLBACK(Online_All_Refresh),
      CVI_CTRL_CALLBACK(toggle_active),  CVI_CTRL_CALLBACK(OnlineHwCancel),   CVI_CTRL_CALLBACK(Online_All_Settings),
      CVI_CTRL_CALLBACK(Reset_Online_Refresh),
  };
  cvi_register_callbacks(callbacks, static_cast<int>(sizeof callbacks / sizeof callbacks[0]));
  // Each row fills only the slot whose signature fits its function and leaves the others null.
  const EvalForwardRow rows[] = {
      {0, "Online_Pan_Close", Online_Pan_Close, nullptr, nullptr, nullptr, nullptr, nullptr},
      {0, "get_online_UNC", nullptr, nullptr, nullptr, nullptr, online_unc, nullptr},
      {0, "get_dig_handle", nullptr, nullptr, dig_handle, nullptr, nullptr, nullptr},
  };
  EvalForward_Register(rows, static_cast<int>(sizeof rows / sizeof rows[0]));
  // A getter is passed instead of the number, so a later change of the frequency is seen by the
  // link code.
  Link_SetOnlineNominalFrequencyGetter(GetOnlineNominalFrequency);
}

// Drops the pointers without closing a panel or freeing anything. The call table and the two
// configuration flags are left as they are.
void OnlinePanel_ResetForTests(void) {
  m_RtChoose = nullptr;
  m_ActiveRtFileType = nullptr;
  m_NrOfRtFiletypes = 0;
  m_OnlineRefreshBusy = 0;
  m_OnlineNominalFrequency = 50.0f;
}
