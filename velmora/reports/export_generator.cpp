// The export generator. Runs in the user-interface thread and leaves the
// file-type chooser, the set panels and the harmonics list as the last item
// set them. Every item read from the list takes exactly one position of the
// protocol object (an empty placeholder when it cannot be laid out), so the
// writers never shift the items after one that failed; what was left out
// is logged with its key and counted in one message at the end.
#include "export_generator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_inifile.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/flicker_prep.h"
#include "evaluation/fre_prep.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/harmonics_prep.h"
#include "evaluation/info_buffer.h"
#include "evaluation/m4_prep.h"
#include "evaluation/m4_sums.h"
#include "evaluation/rms_prep.h"
#include "evaluation/rnd_prep.h"
#include "evaluation/sym_prep.h"
#include "export_item_codes.h"
#include "export_item_layout.h"
#include "export_protocol_object.h"
#include "graph/graph_records.h"
#include "shell/custom_files.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "trigger/transient_prep.h"
#include "trigger/trigger_prep.h"

namespace {

const char kSection[] = "EXPORT";
const char kMarker[] = "ASCII_PROTOCOL_INI_V3";

enum {
  kHarmonicsListControl = 2,
  kSecondParameterControl = 16,
  kPhasorOrderControl = 21,
  kPathSize = 1000,
};

// The evaluation sets the generator can press, with their parameters. Sets
// without a row (eval_none, eval_protocol, eval_event) prepare nothing, so
// their items are left out.
struct SetRow {
  int set;
  int button;          // control of the evaluation-choice panel, 0 none
  int harmonic_list;   // -1 none, 0 harmonics, 1 interharmonics
  int every_item;      // prepared for every item (the harmonic differs)
};
const SetRow kSetRows[] = {
    {2, 13, 0, 1},  {11, 12, 1, 1}, {3, 10, -1, 0}, {4, 9, -1, 0},  {12, 11, -1, 0}, {5, 5, -1, 0},
    {6, 4, -1, 0},  {7, 0, -1, 0},  {9, 0, -1, 0},  {10, 0, -1, 0}, {13, 0, -1, 0},
};

const SetRow *row_of(int set) {
  for (const SetRow &row : kSetRows)
    if (row.set == set) return &row;
  return nullptr;
}

int harmonics(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return ob_prep(data, fileType, begin, end, 0, 0);
}
int interharmonics(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return ob_prep(data, fileType, begin, end, 0, 1);
}
int flicker(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return flicker_prep(data, fileType, begin, end, 0);
}
int rms(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return rms_prep(data, fileType, begin, end, 0);
}
int unbalance(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return symmetr_prep(data, fileType, begin, end, 0);
}
int frequency(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return frequenz_prep(data, fileType, begin, end, 0);
}
int trigger(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return trigger_prep(data, fileType, begin, end, 0, 0, nullptr);
}
int ripple(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return rnd_prep(data, fileType, begin, end, 0);
}
int transient(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return transient_prep(data, fileType, begin, end, 0, 0);
}
int feeders(InfoBuffer *data, int fileType, double begin, double end, int, const ExportItemLine &) {
  return m4_prep(data, fileType, begin, end, 0, nullptr);
}

ExportGeneratorCalls default_calls() {
  ExportGeneratorCalls calls{};
  calls.select_file_type = SetFileType;
  calls.set_panel = get_eval_set_handle;
  calls.choice_panel = get_ChooseEvalSetHandle;
  calls.choose_set = ChooseEvaluationSet;
  calls.time_span = compare_timepan;
  calls.feeder_sum = Summe_actual;
  calls.prepare[2] = harmonics;
  calls.prepare[11] = interharmonics;
  calls.prepare[3] = flicker;
  calls.prepare[4] = rms;
  calls.prepare[12] = rms;
  calls.prepare[5] = unbalance;
  calls.prepare[6] = frequency;
  calls.prepare[7] = trigger;
  calls.prepare[9] = ripple;
  calls.prepare[10] = transient;
  calls.prepare[13] = feeders;
  return calls;
}

ExportGeneratorCalls g_calls = default_calls();
int g_leftOut = 0;

int to_int(const char *text, int absent) {
  if (!text) return absent;
  while (*text == ' ') text++;
  if (!*text) return absent;
  char *end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text) return 0;
  if (value > 0x7fffffffL) return 0x7fffffff;
  if (value < -0x7fffffffL) return -0x7fffffff;
  return static_cast<int>(value);
}

void copy_trimmed(char *out, const char *text) {
  CopyText(out, kExportItemTextSize, text ? text : "");
  Trim(out);
}

// Day mask bits 1, 2, 4 ... 64 set flags 1 to 7; anything else clears them.
void day_flags(int mask, int16_t *flags) {
  for (int k = 0; k < kExportDayFlags; k++) flags[k] = 0;
  if (mask < 0 || mask > 127) return;
  for (int k = 0; k < kExportDayFlags; k++) flags[k] = static_cast<int16_t>((mask >> k) & 1);
}

// The run's state: positions, the sets prepared in this section, the
// feeder-sum flags of the last feeder item with a selection.
struct Run {
  ProtocolObject *object = nullptr;
  int position = 0;
  int processed = 0;
  int left_out = 0;
  int prepared[kExportEvalSets] = {};  // 0 not yet, 1 prepared, -1 failed
  int feeder_flags[kExportFeeders] = {};
};

void leave_out(Run &run, const char *key, const char *why) {
  run.left_out++;
  std::fprintf(stderr, "export generator: %s left out (%s)\n", key, why);
}

void *chained(int panel, const char *name) {
  void *data = nullptr;
  if (panel <= 0 || GetChainedPanelCallbackData(panel, name, &data) < 0) return nullptr;
  return data;
}

// The harmonic and the second parameter of the harmonics sets. False when
// the item's harmonic is not in the list: its data would be another's.
bool set_harmonic(const SetRow &row, int panel, const ExportItemLine &item) {
  const bool listed = g_ListBoxHandle > 0;
  if (listed) FillHarmonicListWithDate(g_ListBoxHandle, kHarmonicsListControl, row.harmonic_list);
  if (item.harmonic >= 0) {
    const int value = row.harmonic_list == 1 ? item.harmonic + 100 : item.harmonic;
    char label[256] = "";
    if (listed) {
      int index = -1;
      if (GetIndexFromValue(g_ListBoxHandle, kHarmonicsListControl, &index, value) < 0 || index < 0) return false;
      SetCtrlIndex(g_ListBoxHandle, kHarmonicsListControl, index);
      GetLabelFromIndex(g_ListBoxHandle, kHarmonicsListControl, index, label);
    }
    HarmonicList_SetSelectedValue(value);
    char text[320];
    std::snprintf(text, sizeof text, "%s                                       %d", label, value);
    SetSelectedHarmonicText(panel, text);
  }
  if (item.second >= 0) SetCtrlVal(panel, kSecondParameterControl, item.second);
  return true;
}

// Lays the prepared data out by preparation code; whether a datastruct was
// appended shows in the object.
void lay_out(const ExportItemLine &item, InfoBuffer *data, const uint16_t *indexes, ProtocolObject *object) {
  ProtocolObject *out = object;
  switch (item.prep) {
    case 0:
    case 1:
    case 5:
    case 14: PROTOCOL_Prepare(item.prep, data, indexes, item.day_flags, -1, &out); break;
    case 8: PROTOCOL_Prepare(8, data, indexes, item.day_flags, 0, &out); break;
    case 9:
    case 10:
      if (indexes[1] != 0) PROTOCOL_Prepare(item.prep, data, indexes, item.day_flags, -1, &out);
      break;
    case 11:
    case 12:
    case 13:
      if (indexes[1] != 0 && indexes[2] != 0) PROTOCOL_Prepare(item.prep, data, indexes, item.day_flags, -1, &out);
      break;
    case 17: PROTOCOL_Prepare(17, data, indexes, item.day_flags, kExportDayMean, &out); break;
    case 20: PROTOCOL_Prepare(17, data, indexes, item.day_flags, kExportDayMinimum, &out); break;
    case 21: PROTOCOL_Prepare(17, data, indexes, item.day_flags, kExportDayMaximum, &out); break;
    case 15:
      if (indexes[0] != 0) PROTOCOL_prepPhasor(data, indexes, &out);
      break;
    default: break;
  }
}

// Selects, prepares and lays out one item of a section whose file type was
// selected; the reason when it got no datastruct.
const char *process(Run &run, int fileType, ExportItemLine &item) {
  if (item.prep < 0) return "unknown preparation";
  if (item.set < 0) return "unknown evaluation set";
  const SetRow *row = row_of(item.set);
  if (!row || !g_calls.prepare[item.set]) return "evaluation set without preparation";
  const int panel = g_calls.set_panel ? g_calls.set_panel(item.set) : 0;
  auto *data = static_cast<InfoBuffer *>(chained(panel, "data"));
  auto *dimm = static_cast<InfoBuffer *>(chained(panel, "dimm_data"));
  if (!data || !dimm) return "evaluation set not open";

  if (row->harmonic_list >= 0 && !set_harmonic(*row, panel, item)) return "harmonic not in the list";
  if (row->button > 0 && g_calls.choose_set)
    g_calls.choose_set(g_calls.choice_panel ? g_calls.choice_panel() : 0, row->button, EVENT_COMMIT, dimm, 0, 0);

  uint16_t indexes[3] = {0, 0, 0};
  for (int k = 0; k < 3; k++) {
    if (k > 0 && !item.names[k][0]) continue;
    const int index = GetInfoBufferFromEvaluationName(dimm, item.names[k]);
    if (index < 0) return "evaluation name not found";
    indexes[k] = static_cast<uint16_t>(index);
  }

  double begin = 0.0, end = 0.0;
  if (g_calls.time_span) g_calls.time_span(data, &begin, &end);
  if (item.set == 7) {
    if (item.harmonic < 0) item.harmonic = 1;
    SetCtrlVal(panel, kPhasorOrderControl, item.harmonic);
  }
  if (item.set == 11) GetCtrlVal(panel, kSecondParameterControl, &item.second);
  int &prepared = run.prepared[item.set];
  if (row->every_item || prepared == 0)
    prepared = g_calls.prepare[item.set](data, fileType, begin, end, panel, item) == 0 ? 1 : -1;
  if (item.set == 13 && item.feeder_mask > 0) {
    for (int k = 0; k < kExportFeeders; k++) run.feeder_flags[k] = (item.feeder_mask >> k) & 1;
    if (prepared == 1 && g_calls.feeder_sum) g_calls.feeder_sum(data, run.feeder_flags);
  }
  Property_SetActiveGraphReferenzTime(-1.0);
  if (prepared != 1) return "preparation failed";

  lay_out(item, data, indexes, run.object);
  if (run.object->item_count <= run.position) return "no layout for the preparation";
  prot_datastruct *stored = run.object->items[run.position];
  for (int k = 0; k < kExportFeeders; k++) stored->feeder_sum_flags[k] = run.feeder_flags[k];
  return nullptr;
}

// Gives the item its position: the datastruct the layout appended, else an
// empty placeholder. False when the object is full.
bool store(Run &run, const ExportItemLine &item) {
  ProtocolObject *object = run.object;
  if (object->item_count <= run.position) {
    prot_datastruct *placeholder = ConstructorProtDatastruct(0, 0, 0);
    if (!placeholder) return false;
    if (AddDatastructToProtObject(placeholder, object, "", "", "", "", 0.0, 0.0) < 0) {
      std::free(placeholder);
      return false;
    }
  }
  object->items[run.position]->item_flags = ExportGenerator_ItemFlags(item);
  run.position++;
  run.processed++;
  return true;
}

// Reads the "Item" keys of one section from number n + 1 on; n ends as the
// last number found. A section whose file type is unknown or missing still
// has its items read, as left out, so the numbering runs on.
void run_section(Run &run, IniText ini, const char *section, int *n) {
  const int fileType = Convert_String_to_File_type(section);
  const bool selected = fileType >= 0 && (!g_calls.select_file_type || g_calls.select_file_type(fileType) >= 0);
  for (int &flag : run.prepared) flag = 0;
  for (;;) {
    char key[32];
    std::snprintf(key, sizeof key, "Item%d", *n + 1);
    char *raw = nullptr;
    if (Ini_GetRawStringCopy(ini, section, key, &raw) <= 0) {
      std::free(raw);
      return;
    }
    ++*n;
    std::string line(raw ? raw : "");
    std::free(raw);
    if (line.size() > kExportItemRawMax) line.resize(kExportItemRawMax);
    ExportItemLine item;
    ExportGenerator_ParseItem(line.c_str(), &item);
    if (run.object->item_count >= kProtMaxItems) {
      leave_out(run, key, "the export holds no more items");
      continue;
    }
    const char *why = selected ? process(run, fileType, item)
                               : fileType < 0 ? "unknown file type" : "the measurement has no such file type";
    if (why) leave_out(run, key, why);
    if (!store(run, item) && !why) leave_out(run, key, "no memory for its position");
  }
}

// LRST keeps one text at a time: the title is copied before the message is fetched.
void popup(float title, float text) {
  char caption[256];
  CopyText(caption, sizeof caption, LRST(title));
  MessagePopup(caption, LRST(text));
}

bool read_setting(const char *key, char *value) {
  ReadAppIniFile(kSection, key, value, "", 0);
  return value[0] != '\0';
}

}  // namespace

void ExportGenerator_ParseItem(const char *line, ExportItemLine *item) {
  *item = ExportItemLine{};
  std::string copy(line ? line : "");
  std::vector<char> text(copy.begin(), copy.end());
  text.push_back('\0');
  char **fields = nullptr;
  const int count = Split(text.data(), ";", &fields);
  auto field = [&](int i) -> const char * { return fields && i < count ? fields[i] : nullptr; };
  item->number = to_int(field(0), 0);
  item->columns = to_int(field(6), 0);
  copy_trimmed(item->set_name, field(1));
  copy_trimmed(item->prep_text, field(2));
  for (int k = 0; k < 3; k++) copy_trimmed(item->names[k], field(3 + k));
  item->day_mask = to_int(field(7), -1);
  item->feeder_mask = to_int(field(8), -1);
  std::free(fields);

  item->prep = Convert_String_to_Eval_prep(item->prep_text);
  item->set = Convert_String_to_Eval_set(item->set_name);
  item->harmonic = item->second = -1;
  if (const char *open = std::strchr(item->prep_text, '(')) {
    std::string parameters(open + 1);
    for (char &c : parameters)
      if (c == ',') c = ' ';
    std::sscanf(parameters.c_str(), "%d %d", &item->harmonic, &item->second);
    if (item->second >= 0 && item->harmonic < 0) item->harmonic = 2;
  }
  const bool dayProfile = item->prep == 17 || item->prep == 20 || item->prep == 21;
  day_flags(dayProfile ? item->day_mask : -1, item->day_flags);
}

int ExportGenerator_ItemFlags(const ExportItemLine &item) {
  // A number past seven bits would read as column flags.
  return (item.number & kProtItemNumberMask) | (item.columns & (0x1F << kProtColumnFlagShift));
}

ExportGeneratorCalls &ExportGenerator_Calls(void) { return g_calls; }
void ExportGenerator_ResetCalls(void) { g_calls = default_calls(); }
int ExportGenerator_LeftOut(void) { return g_leftOut; }

ProtocolObject *start_protocol_server(void) {
  g_leftOut = 0;
  ProtocolObject *object = NewProtocolObject();
  if (!object) return nullptr;
  char list[kPathSize] = "", macro[kPathSize] = "", archive[kPathSize] = "";
  if (!read_setting("ExportGenerator_ConfigFile", list) || IstFileVorhanden(list, 0) != 0) return nullptr;
  if (!read_setting("ExportGenerator_MacroFile", macro) || IstFileVorhanden(macro, 0) != 0) return nullptr;
  if (!read_setting("ExcelExport_ArchivePath", archive)) return nullptr;

  SetWaitCursor(1);
  IniText ini = Ini_New(0);
  if (!ini || Ini_ReadFromFile(ini, list) < 0) {
    if (ini) Ini_Dispose(ini);
    popup(56.004f, 56.003f);
    SetWaitCursor(0);
    return object;
  }
  int on = -1;
  if (Ini_GetInt(ini, kMarker, "On", &on) <= 0 || on == -1) {
    Ini_Dispose(ini);
    popup(56.002f, 56.001f);
    SetWaitCursor(0);
    return nullptr;
  }

  Run run;
  run.object = object;
  int n = 0;
  const int sections = Ini_NumberOfSections(ini);
  for (int s = 1; s <= sections; s++) {
    char *name = nullptr;
    if (Ini_NthSectionName(ini, s, &name) <= 0 || !name) continue;
    const std::string section(name);  // the ini text owns the name
    run_section(run, ini, section.c_str(), &n);
  }
  Ini_Dispose(ini);

  CopyText(object->macro_file, sizeof object->macro_file, macro);
  object->processed_items = run.processed;
  g_leftOut = run.left_out;
  SetWaitCursor(0);
  if (run.left_out > 0) {
    char text[512];
    std::snprintf(text, sizeof text, "%s %d", LRST(56.037f), run.left_out);
    std::fprintf(stderr, "export generator: %d of %d items left out\n", run.left_out, n);
    char caption[256];
    CopyText(caption, sizeof caption, LRST(56.002f));
    MessagePopup(caption, text);
  }
  return object;
}
