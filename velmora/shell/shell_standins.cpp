// Stand-ins for modules that come later. They answer as for "nothing open,
// nothing connected", answer the registry through a hook and record calls.
#include "shell_standins.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>


#include "cvi_userint.h"
#include "shell_services.h"
#include "vlm695.h"

// Test doubles for the upper layers' services, driven by file-level state. A test scripts the
// answers through the setters, lets the program call the doubles, then reads back what was called
// as plain text lines. Three separate logs take these lines: link calls, panel calls and
// evaluation calls, each in call order. The feeder and input-name functions first look for a
// registered service and fall back to the scripted data only when there is none. Standins_Reset
// empties the logs and the scripted answers between tests.
static int g_cursorMoves = 0;
static std::vector<std::string> g_linkCalls;
static std::vector<std::string> g_panelCalls;
static int g_chooser = 0, g_graphTools = 0;
static int *g_chooserFlags = nullptr;
static int g_installResult = 0;
static int g_checkVersionAnswer = 1;
static int g_graphKindPanel = 0, g_graphKind = 0;
// Declared ahead because Standins_Reset calls it, while the feeder tables it clears are defined
// further down.
static void Standins_ResetEvaluation(void);

void Standins_NoteCursorMove(void) { g_cursorMoves++; }

int Standins_CursorMoves(void) { return g_cursorMoves; }

void Standins_Reset(void) {
  g_cursorMoves = 0;
  g_linkCalls.clear();
  g_panelCalls.clear();
  g_installResult = 0;
  g_chooser = g_graphTools = 0;
  g_chooserFlags = nullptr;
  // The default answer here is 1, not 0 as for the other results; it must match the initial value
  // above, so that a test after a reset starts like the first one.
  g_checkVersionAnswer = 1;
  g_graphKindPanel = g_graphKind = 0;
  Standins_ResetEvaluation();
}

void Standins_set_corvantype_for_install(const char *typeWord) {
  g_linkCalls.push_back(std::string("set_corvantype_for_install ") + (typeWord ? typeWord : ""));
}

int Standins_checkversion(int type, const char *, char *versionText) {
  g_linkCalls.push_back("checkversion " + std::to_string(type));
  // The caller's buffer needs room for at least three bytes, the terminator included; a null
  // pointer skips the copy.
  if (versionText) std::strcpy(versionText, "V1");
  return g_checkVersionAnswer;
}


std::vector<std::string> Standins_LinkCalls(void) { return g_linkCalls; }
void Standins_SetCheckVersionAnswer(int answer) { g_checkVersionAnswer = answer; }

// Entries are compared as text, so the spacing and order of the numbers in each call string are
// part of what tests rely on.
static void record(const std::string &call) { g_panelCalls.push_back(call); }
static std::string num(int value) { return std::to_string(value); }

void Standins_VersatzGraphPanel(int panel, int previousPanel) { record("VersatzGraphPanel " + num(panel) + " " + num(previousPanel)); }
// Leaves no entry in the panel log, so a test cannot see this call there.
int Standins_GraphPanel_DefaultSizeAndPosition(int, int, int, int, int) { return 0; }

// The close callbacks discard their panel on a commit, as the real ones do.
static int close_on_commit(const char *name, int panel, int event) {
  // The call is logged for every event, before the panel goes; only a commit discards it. Closing
  // panel 12 through graph_shut gives "graph_shut 12" whatever the event was.
  record(std::string(name) + " " + num(panel));
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}
int Standins_Transfer_Pan_Close(int panel, int, int event, void *, int, int) {
  return close_on_commit("Transfer_Pan_Close", panel, event);
}
int Standins_graph_shut(int panel, int, int event, void *, int, int) { return close_on_commit("graph_shut", panel, event); }
// The two control ids are left out of the entry: panel 4 with mode 1 reads "SetWindowToMaxOrNorm 4
// 1".
int Standins_SetWindowToMaxOrNorm(int panel, int, int, int mode) {
  record("SetWindowToMaxOrNorm " + num(panel) + " " + num(mode));
  return 0;
}
std::vector<std::string> Standins_PanelCalls(void) { return g_panelCalls; }
void Standins_Record(const std::string &call) { record(call); }
void Standins_RecordLink(const std::string &call) { g_linkCalls.push_back(call); }

// Building a std::string from a null pointer is undefined, so null becomes empty text; a null
// directory is logged as "[]".
static std::string str(const char *text) { return text ? text : ""; }
int Standins_DiagrammAttributeInitialisieren(int mode) {
  record("DiagrammAttributeInitialisieren " + num(mode));
  return 0;
}
int Standins_Transfer_Proc(int mode, const char *directory, const char *file) {
  record("Transfer_Proc " + num(mode) + " [" + str(directory) + "] [" + str(file) + "]");
  return 0;
}
int Standins_installieren(int type, const char *address, int flag) {
  record("installieren " + num(type) + " " + str(address) + " " + num(flag));
  return g_installResult;
}
int Standins_config_graphcolor(int, int) {
  record("config_graphcolor");
  return 0;
}
void Standins_SetInstallResult(int result) { g_installResult = result; }

int icon_graphpanel(void) { return g_graphTools; }
int scale_flag = 0;
void reset_scale_flag(void) {
  record("reset_scale_flag");
  scale_flag = 0;
}
// Keeps the pointer, not a copy of the flags, so the caller's array must outlive its use here,
// until another call or a reset replaces it.
void Standins_SetEvaluationChooser(int panel, int *flags) {
  g_chooser = panel;
  g_chooserFlags = flags;
}
int Standins_EvaluationChoicePanel(void) { return g_chooser; }
int *Standins_EvaluationFlags(void) { return g_chooserFlags; }
void Standins_SetGraphToolPanel(int panel) { g_graphTools = panel; }
#define STANDIN_CTRL_HANDLER(name) \
  int name(int panel, int control, int event, void *, int, int) { \
    record(std::string(#name) + " " + num(panel) + " " + num(control) + " " + num(event)); \
    return 0; \
  }
// The graph display's buttons record under their own names.
#define STANDIN_GRAPH_HANDLER(name) \
  int Standins_##name(int panel, int control, int event, void *, int, int) { \
    record(std::string(#name) + " " + num(panel) + " " + num(control) + " " + num(event)); \
    return 0; \
  }
// Each use defines a function with the Standins_ prefix but logs the bare name: ZoomIn on panel 3,
// control 5 gives "ZoomIn 3 5" followed by the event number. Every event is logged and none closes
// the panel.
STANDIN_GRAPH_HANDLER(ZoomIn)
STANDIN_GRAPH_HANDLER(ZoomOut)
STANDIN_GRAPH_HANDLER(DisplayAll)
STANDIN_GRAPH_HANDLER(zeit_abs_rel)
STANDIN_GRAPH_HANDLER(callbackline)
STANDIN_GRAPH_HANDLER(activplot)
STANDIN_GRAPH_HANDLER(full_size)
STANDIN_GRAPH_HANDLER(printg)
STANDIN_GRAPH_HANDLER(clipboard)
STANDIN_GRAPH_HANDLER(WriteValuesToTable)
STANDIN_GRAPH_HANDLER(data_file)
STANDIN_GRAPH_HANDLER(print_html)

int Standins_PegelZeitDiagramExportieren(int panel, int graph, int width) {
  record("PegelZeitDiagramExportieren " + num(panel) + " " + num(graph) + " " + num(width));
  return 0;
}
int Standins_GetGraphAttribute(int panel, int id, void *value) {
  // After a reset the scripted panel is 0, so the test for panel <= 0 keeps panel 0 from matching
  // it. On -1 the value is left untouched; otherwise it must point to an int.
  if (panel <= 0 || panel != g_graphKindPanel || id != 2 || !value) return -1;
  *static_cast<int *>(value) = g_graphKind;
  return 0;
}
// Holds one panel at a time; a second call makes the first panel answer -1 again.
void Standins_SetGraphKind(int panel, int kind) {
  g_graphKindPanel = panel;
  g_graphKind = kind;
}

// ---- Evaluation sets, event evaluation, reports.
static std::vector<std::string> g_evaluationCalls;
static int g_feederActive[kStandinFeeders];
static std::string g_feederNames[kStandinFeeders];
static std::string g_feederPhases[kStandinFeeders][3];
static char g_feederUnits[kStandinFeeders][70];
static int g_feederUnitsGiven = 0;
static std::vector<std::string> g_inputNames;
int ONLINE_UNC_TIME_OFFS[4] = {0, 0, 0, 0};

static void Standins_ResetEvaluation(void) {
  g_evaluationCalls.clear();
  for (int f = 0; f < kStandinFeeders; f++) {
    g_feederActive[f] = 0;
    g_feederNames[f].clear();
    // The loop variable must be a reference, otherwise only copies would be cleared.
    for (std::string &phase : g_feederPhases[f]) phase.clear();
    g_feederUnits[f][0] = '\0';
  }
  g_feederUnitsGiven = 0;
  g_inputNames.clear();
  for (int &offset : ONLINE_UNC_TIME_OFFS) offset = 0;
}
static void note(const std::string &call) { g_evaluationCalls.push_back(call); }
static bool feeder_valid(int feeder) { return feeder >= 0 && feeder < kStandinFeeders; }

// The online display's feeder state answers once the program registered it.
int *get_m4_aktiv(int feeder) {
  // With a registered service the call is passed straight on: nothing is logged and the scripted
  // feeders are ignored. The functions below follow the same pattern.
  if (const auto active = ShellServices_Get().get_m4_aktiv) return active(feeder);
  note("get_m4_aktiv " + num(feeder));
  static int none = 0;
  // A valid feeder yields its live flag, so a write through the pointer is seen by later calls; an
  // invalid one still gets a pointer that can be read.
  return feeder_valid(feeder) ? &g_feederActive[feeder] : &none;
}
int m4_get_abgang_name(int feeder, char *name) {
  if (const auto named = ShellServices_Get().m4_get_abgang_name) return named(feeder, name);
  note("m4_get_abgang_name " + num(feeder));
  // Copies at most 63 characters plus the terminator, so the caller needs 64 bytes. The shortened
  // temporary string lives until the copy is done.
  if (name) std::strcpy(name, feeder_valid(feeder) ? g_feederNames[feeder].substr(0, 63).c_str() : "");
  return 0;
}
const char *get_m4_abgang(int feeder, int which) {
  if (const auto named = ShellServices_Get().get_m4_abgang) return named(feeder, which);
  note("get_m4_abgang " + num(feeder) + " " + num(which));
  if (!feeder_valid(feeder) || which < 0 || which > 3) return nullptr;
  // Phases count from 1 but are stored from 0, so which 3 reads element 2. The pointer holds only
  // until that name is set again or reset.
  return which == 0 ? g_feederNames[feeder].c_str() : g_feederPhases[feeder][which - 1].c_str();
}
char *get_m4_unit(int feeder) {
  if (const auto unit = ShellServices_Get().get_m4_unit) return unit(feeder);
  note("get_m4_unit " + num(feeder));
  return feeder_valid(feeder) ? g_feederUnits[feeder] : nullptr;
}
int get_m4_einheit(void) {
  if (const auto units = ShellServices_Get().get_m4_einheit) return units();
  note("get_m4_einheit");
  return g_feederUnitsGiven;
}
static const char *input_name(const char *call, int input) {
  note(std::string(call) + " " + num(input));
  // An input that was never named answers with empty text, not null, unlike an invalid feeder
  // above.
  if (input < 0 || input >= static_cast<int>(g_inputNames.size())) return "";
  return g_inputNames[input].c_str();
}
// The oscilloscope evaluation answers once the program registered it.
const char *get_digital_online_kanal_name(int input) {
  if (const auto names = ShellServices_Get().get_digital_online_kanal_name) return names(input);
  return input_name("get_digital_online_kanal_name", input);
}
int Standins_link_from_event_to_xt_graph(int panel, int control, int event, void *, int, int) {
  note("link_from_event_to_xt_graph " + num(panel) + " " + num(control) + " " + num(event));
  return 0;
}
int Standins_process_to_link_from_event(double begin, double duration, const char *linkText, int channel, int lineToLine) {
  char line[160];
  // Times are logged to three decimals and the text is cut to 40 characters: 1.5, 0.25, "U1", 2, 0
  // gives "process_to_link_from_event 1.500 0.250 [U1] 2 0".
  std::snprintf(line, sizeof line, "process_to_link_from_event %.3f %.3f [%.40s] %d %d", begin, duration,
                linkText ? linkText : "", channel, lineToLine);
  note(line);
  if (!linkText || (linkText[0] != 'U' && linkText[0] != 'I' && linkText[0] != 'P')) return -1;
  return 0;
}
int Standins_add_to_protocol_ini(graph_datastruct *, gr_prep_data *, InfoBuffer *, int evaluationSet, int prepKind,
                        const char *name, const char *, const char *, short bufferCount, int extra, int feederMask) {
  // The data pointers and the two unnamed texts are not logged, only the numbers and the name.
  note("add_to_protocol_ini " + num(evaluationSet) + " " + num(prepKind) + " [" + str(name) + "] " +
       num(bufferCount) + " " + num(extra) + " " + num(feederMask));
  return 0;
}
void Standins_SetFeederName(int feeder, const char *name) {
  if (feeder_valid(feeder)) g_feederNames[feeder] = str(name);
}
void Standins_SetFeederPhaseName(int feeder, int phase, const char *name) {
  if (feeder_valid(feeder) && phase >= 1 && phase <= 3) g_feederPhases[feeder][phase - 1] = str(name);
}
void Standins_SetFeederUnit(int feeder, const char *unit) {
  // Cuts the unit to the 69 characters that fit the slot; null empties it.
  if (feeder_valid(feeder)) std::snprintf(g_feederUnits[feeder], sizeof g_feederUnits[feeder], "%s", unit ? unit : "");
}
void Standins_SetFeederUnits(int units) { g_feederUnitsGiven = units; }
void Standins_SetDigitalInputName(int input, const char *name) {
  if (input < 0) return;
  // Grows the list on demand: naming input 4 first makes five entries, and 0 to 3 answer empty.
  // Growing may move the strings, so name pointers handed out earlier must not be kept.
  if (input >= static_cast<int>(g_inputNames.size())) g_inputNames.resize(input + 1);
  g_inputNames[input] = std::string(str(name)).substr(0, kStandinInputNameSize - 1);
}
// Returns a copy, so a list taken earlier does not change with later calls or a reset.
std::vector<std::string> Standins_EvaluationCalls(void) { return g_evaluationCalls; }
