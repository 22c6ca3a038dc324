#include "service_doubles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "shell/main_window.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"

namespace {
// While one of these is null, its getter answers 2. Floats are looked up as text, so g_floats
// shares the string type.
DefinitionIntLookup g_ints = nullptr;
DefinitionStringLookup g_strings = nullptr, g_floats = nullptr;
int g_messystem = 0;
// The special value makes read_def answer by whether the file opens; other values are returned as
// they are.
int g_readDefResult = kStandinByExistence, g_writeDefResult = 1000;
std::string g_mailboxReply;
char g_reply[4096];

// A null pointer becomes an empty text, since a std::string must not be built from null.
std::string str(const char *text) { return text ? text : ""; }
std::string num(long value) { return std::to_string(value); }

int get_int(const char *key, int count, int *values) { return g_ints ? g_ints(key, count, values) : 2; }

// Copies the first line of the value, cut to the buffer and terminated: "Feeder 1\r\nrest" with
// size 5 gives "Feed". A key without a value answers 2 and leaves the buffer alone.
int get_string(const char *key, int, char *buffer, int size) {
  const char *value = g_strings ? g_strings(key) : nullptr;
  if (!value) return 2;
  // Must come before the cast below, where size - 1 would be negative and turn into a huge length.
  if (size <= 0) return 0;
  size_t n = std::strcspn(value, "\r\n");
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(buffer, value, n);
  buffer[n] = '\0';
  return 0;
}

// Values separated by blanks.
int get_float(const char *key, int count, float *values) {
  const char *text = g_floats && key ? g_floats(key) : nullptr;
  if (!text) return 2;
  for (int i = 0; i < count; i++) {
    char *end = nullptr;
    double v = std::strtod(text, &end);
    // No further number: the answer is 1, and values already stored stay. "1.5 2" with count 3
    // fills two elements before failing.
    if (end == text) return 1;
    values[i] = static_cast<float>(v);
    text = end;
  }
  return 0;
}

// Key, count and values go into one line, so key A with 5 and 7 gives "put_int A 2 5 7".
int put_int(const char *key, int n, const int *values) {
  std::string line = "put_int " + str(key) + " " + num(n);
  for (int i = 0; i < n; i++) line += " " + num(values[i]);
  Standins_Record(line);
  return 0;
}
int put_string(const char *key, int n, char *text) {
  Standins_Record("put_string " + str(key) + " " + num(n) + " " + str(text));
  return 0;
}
void SetDefDataCurrentBuffer(int which) { Standins_Record("SetDefDataCurrentBuffer " + num(which)); }
int read_def(const char *path, int remote, long expected, int buffer) {
  Standins_Record("read_def " + str(path) + " " + num(remote) + " " + num(expected) + " " + num(buffer));
  // A result set by a test wins over the file. Otherwise the file is only opened, not read, and a
  // null path counts as not found.
  if (g_readDefResult != kStandinByExistence) return g_readDefResult;
  std::FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return -1;
  std::fclose(f);
  return 0;
}
int write_def(const char *path, int mode, int) {
  Standins_Record("write_def " + str(path) + " " + num(mode));
  return g_writeDefResult;
}
int Create_new_Registr_def_object(void) {
  Standins_Record("Create_new_Registr_def_object");
  return 0;
}
void Delete_Registr_def_object(void) { Standins_Record("Delete_Registr_def_object"); }
// Recorded without the suffix of its own name, so tests must look for "defdat_vect_deinit_all".
void defdat_vect_deinit_all_double(void) { Standins_Record("defdat_vect_deinit_all"); }
// The answer lies in one static buffer: the next call overwrites it, and a reply beyond 4095
// characters is cut.
char *vlmtalk(const char *station, const char *command) {
  Standins_Record("vlmtalk " + str(station) + " " + str(command));
  std::snprintf(g_reply, sizeof g_reply, "%s", g_mailboxReply.c_str());
  return g_reply;
}
int setrootpath(void) {
  Standins_Record("setrootpath");
  return 0;
}
// The settings editor's entry, recorded; the close still discards on a commit.
int Setting_Close(int panel, int, int event, void *, int, int) {
  // Recorded for each event, though only a commit discards the panel; a line here does not prove
  // that it closed.
  Standins_Record("Setting_Close " + num(panel));
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}
int Setting_Initialize(int panel, int control, int, void *, int, int) {
  Standins_Record("Setting_Initialize " + num(panel) + " " + num(control));
  return 0;
}
int Editor_SelectCorvan1(int, int, int, void *, int, int) {
  Standins_Record("Editor_SelectCorvan1");
  return 0;
}
int Editor_SelectCorvan2(int, int, int, void *, int, int) {
  Standins_Record("Editor_SelectCorvan2");
  return 0;
}
void Property_SetCorvanTypeForSettings(int type) { Standins_Record("Property_SetCorvanTypeForSettings " + num(type)); }
int AutoTriggerOnOff(int on) {
  Standins_Record("AutoTriggerOnOff " + num(on));
  return 0;
}
int cv2_avg_online(void) {
  Standins_Record("cv2_avg_online");
  return 0;
}
// The evaluation file-type panel, recorded as the stand-ins were; the
// chooser's answers come from Standins_SetEvaluationChooser.
int Move_FileTypePanel_CursorPosition(double) {
  // Counted instead of recorded; the position is dropped, and Standins_CursorMoves gives the
  // number.
  Standins_NoteCursorMove();
  return 0;
}
int get_ChooseEvalSetHandle(void) { return Standins_EvaluationChoicePanel(); }
int *ChooseEvalSet_actual_button_visible(void) { return Standins_EvaluationFlags(); }
int getActualFileTypeHandle(void) { return 0; }
int ChooseEvaluationSet(int panel, int control, int, void *, int, int) {
  Standins_Record("ChooseEvaluationSet " + num(panel) + " " + num(control));
  return 0;
}
int Update_ausw_buttons(int panel, int control) {
  Standins_Record("Update_ausw_buttons " + num(panel) + " " + num(control));
  return 0;
}
int Auswert_Panel_Start_Proc(void) {
  Standins_Record("Auswert_Panel_Start_Proc");
  return 0;
}
int Auswert_Pan_Close(int panel, int, int event, void *, int, int) {
  Standins_Record("Auswert_Pan_Close " + num(panel));
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}
// The export settings, recorded; the tree's notifications are kept.
std::vector<StandinTreeNotification> g_treeNotifications;
void Export_DefaultPfadeSetzen(void) { Standins_Record("Export_DefaultPfadeSetzen"); }
int Start_ExportConfig(void) {
  Standins_Record("Start_ExportConfig");
  return 0;
}
int TreeView_Callback(HTREEITEM item, int mask, int event) {
  // Kept as structures in order of arrival, so that tests can compare the item itself.
  g_treeNotifications.push_back({item, mask, event});
  return 0;
}
int DateiPfadInfoErstellen(int where) {
  Standins_Record("DateiPfadInfoErstellen " + num(where));
  return 0;
}
}  // namespace

// Hands out a copy, which a later reset does not empty.
std::vector<StandinTreeNotification> Standins_TreeNotifications(void) { return g_treeNotifications; }

void ServiceDoubles_Reset(void) {
  Standins_Reset();
  g_treeNotifications.clear();
  g_ints = nullptr;
  g_strings = g_floats = nullptr;
  g_messystem = 0;
  g_readDefResult = kStandinByExistence;
  g_writeDefResult = 1000;
  g_mailboxReply.clear();
  ShellServices services{};
  services.get_int = get_int;
  services.get_float = get_float;
  services.get_string = get_string;
  services.put_int = put_int;
  services.put_string = put_string;
  services.SetDefDataCurrentBuffer = SetDefDataCurrentBuffer;
  services.read_def = read_def;
  services.write_def = write_def;
  services.Create_new_Registr_def_object = Create_new_Registr_def_object;
  services.Delete_Registr_def_object = Delete_Registr_def_object;
  services.defdat_vect_deinit_all = defdat_vect_deinit_all_double;
  // The address is registered, not the value, so ServiceDoubles_SetMessystem works without
  // registering again.
  services.messystemflag = &g_messystem;
  services.vlmtalk = vlmtalk;
  services.setrootpath = setrootpath;
  services.Setting_Close = Setting_Close;
  services.Setting_Initialize = Setting_Initialize;
  services.Editor_SelectCorvan1 = Editor_SelectCorvan1;
  services.Editor_SelectCorvan2 = Editor_SelectCorvan2;
  services.Property_SetCorvanTypeForSettings = Property_SetCorvanTypeForSettings;
  services.AutoTriggerOnOff = AutoTriggerOnOff;
  services.cv2_avg_online = cv2_avg_online;
  services.Move_FileTypePanel_CursorPosition = Move_FileTypePanel_CursorPosition;
  services.get_ChooseEvalSetHandle = get_ChooseEvalSetHandle;
  services.ChooseEvalSet_actual_button_visible = ChooseEvalSet_actual_button_visible;
  services.getActualFileTypeHandle = getActualFileTypeHandle;
  services.ChooseEvaluationSet = ChooseEvaluationSet;
  services.Update_ausw_buttons = Update_ausw_buttons;
  services.Auswert_Panel_Start_Proc = Auswert_Panel_Start_Proc;
  services.Auswert_Pan_Close = Auswert_Pan_Close;
  services.Export_DefaultPfadeSetzen = Export_DefaultPfadeSetzen;
  services.Start_ExportConfig = Start_ExportConfig;
  services.TreeView_Callback = TreeView_Callback;
  services.DateiPfadInfoErstellen = DateiPfadInfoErstellen;
  services.EventPanelList_ArangeWindows = [](int mode) {
    Standins_Record("EventPanelList_ArangeWindows " + std::to_string(mode));
    return 0;
  };
  services.EventPanelList_DeleteHidePanels = [] {
    Standins_Record("EventPanelList_DeleteHidePanels");
    return 0;
  };
  ShellServices_Register(services);
}

// Only the function pointer is kept and asked on each get_int, so a lookup may change its answers
// during a test.
void Standins_SetDefinitionLookup(DefinitionIntLookup lookup) { g_ints = lookup; }
void Standins_SetDefinitionStrings(DefinitionStringLookup lookup) { g_strings = lookup; }
void LinkStandins_SetDefinitionValues(DefinitionStringLookup lookup) { g_floats = lookup; }
void ServiceDoubles_SetMessystem(int system) { g_messystem = system; }
void Standins_SetReadDefResult(int result) { g_readDefResult = result; }
void Standins_SetWriteDefResult(int result) { g_writeDefResult = result; }
// The text is copied, so the caller's may go; null clears the reply.
void Standins_SetMailboxReply(const char *reply) { g_mailboxReply = reply ? reply : ""; }
