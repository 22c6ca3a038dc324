// Building the evaluation-set panels. A set panel lives from its first build
// for a chooser until that chooser closes; its records are freed by the
// choice's close_panel through the chained names, the panel is discarded by
// the chooser so that no table entry outlives it.
#include "evaluation_sets.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation_forward.h"
#include "file_type_chooser.h"
#include "info_buffer.h"
#include "shell/custom_memory.h"
#include "shell/custom_naming.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/program_type.h"

int g_ListBoxHandle = -1;

namespace {

int g_setPanels[kEvalSets] = {};

const char *const kSetFile = "EvalSet_.uir";
const char *const kVariantFile = "EvalSe2_.uir";
const int kOutOfView = 1000;
const int kPanelPlacement = 3;  // a child of the main panel, shown as a bar
const int kHarmonicsList = 2;   // of the popup

// The controls of a set panel that get one of the two records; ranges
// written as pairs {first, last}, closed by {0, 0}.
struct Range {
  int first, last;
};
struct SetRow {
  int set;
  int panelId;
  bool variant;  // "EvalSe2_.uir" holds a variant for systems 1 and 3
  Range display[6];
  Range evaluation[4];
  bool panelTakesDisplay;
};

const SetRow kSets[] = {
    {1, 13, true, {{3, 3}}, {}, false},
    {2, 10, true, {{7, 7}, {21, 24}}, {{2, 6}, {8, 20}}, false},
    {3, 5, true, {{8, 11}}, {{2, 7}}, true},
    {4, 14, true, {{25, 28}}, {{2, 24}}, false},
    {5, 16, true, {{12, 14}}, {{2, 11}}, false},
    {6, 6, false, {{5, 7}}, {{2, 4}}, false},
    {7, 19, true, {{2, 2}, {15, 20}}, {{3, 14}, {22, 22}}, false},
    {8, 4, false, {{2, 3}}, {}, false},
    {9, 15, true, {{12, 13}}, {{2, 11}}, false},
    {10, 17, false, {{11, 12}}, {{2, 10}}, false},
    {11, 10, true, {{7, 7}, {21, 24}}, {{2, 6}, {8, 20}}, false},
    {12, 2, true, {{10, 13}}, {{2, 9}}, false},
    {13, 8, false, {{2, 4}, {17, 22}, {25, 25}}, {{5, 16}, {23, 23}}, false},
    {14, 19, true, {{2, 2}, {15, 20}}, {{3, 14}, {22, 22}}, false},
    {15, 17, false, {{11, 12}}, {{2, 10}}, false},
    {16, 4, false, {{2, 3}}, {}, false},
    {17, 8, false, {{2, 4}, {17, 22}, {25, 25}}, {{5, 16}, {23, 23}}, false},
};

const SetRow *row_of(int set) {
  for (const SetRow &r : kSets)
    if (r.set == set) return &r;
  return nullptr;
}

bool system_with_variant(void) { return messystemflag == 1 || messystemflag == 3; }

// The panel file of a set; null when the measuring system has none for it.
const char *panel_file(const SetRow &row) {
  if (!row.variant) return kSetFile;
  if (system_with_variant()) return kVariantFile;
  if (messystemflag == 0 || messystemflag == 2 || messystemflag == 4) return kSetFile;
  return nullptr;
}

void give_record(int panel, const Range *ranges, int count, InfoBuffer *record) {
  for (int i = 0; i < count && ranges[i].first > 0; i++)
    for (int c = ranges[i].first; c <= ranges[i].last; c++)
      SetCtrlAttribute(panel, c, ATTR_CALLBACK_DATA, static_cast<void *>(record));
}

bool panel_lives(int panel) {
  int visible = 0;
  return panel > 0 && GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

int read_definition_int(const char *key) {
  int value = 0;
  return get_int(key, 1, &value) == 0 ? value : 0;
}

// Sets 2 and 11: the pictures of phase-to-phase flicker harmonics, the
// relative/absolute list, the list of orders and the order text.
void harmonics_steps(int panel, int set, const char *file) {
  int lineToLine = read_definition_int("FLICKER_HARM_VERKETTET");
  if (!panel_lives(g_ListBoxHandle)) g_ListBoxHandle = MyLoadPanel(0, "lstpopup.uir", 1, kPanelPlacement);
  if (lineToLine != 0) {
    if (file == kSetFile) {
      SetCtrlAttribute(panel, 18, ATTR_IMAGE_FILE, "Upp.ico");
    } else {
      SetCtrlAttribute(panel, 20, ATTR_IMAGE_FILE, "Upp.ico");
      SetCtrlAttribute(panel, 19, ATTR_IMAGE_FILE, "Upp2.ico");
    }
  }
  EvalForward_List(set, "FillRelAbsListWithDate", panel, 16, 1);
  EvalForward_List(set, "FillHarmonicListWithDate", g_ListBoxHandle, kHarmonicsList, set == 2 ? 0 : 1);
  char text[200];
  std::snprintf(text, sizeof text, "%s%34s-4", LRST(4.122f), "");
  EvalForward_Text(set, "SetSelectedHarmonicText", panel, text);
}

// Set 13: the display buttons in one row at the top, the feeders the
// definition marks active in the list with their position as value.
void feeder_steps(int panel) {
  int left = 0, width = 0;
  GetCtrlAttribute(panel, 22, ATTR_LEFT, &left);
  GetCtrlAttribute(panel, 22, ATTR_WIDTH, &width);
  SetCtrlAttribute(panel, 22, ATTR_VISIBLE, 0);
  SetCtrlAttribute(panel, 22, ATTR_TOP, kOutOfView);
  for (int c = 17; c <= 21; c++) {
    SetCtrlAttribute(panel, c, ATTR_VISIBLE, 1);
    SetCtrlAttribute(panel, c, ATTR_TOP, 3);
    SetCtrlAttribute(panel, c, ATTR_LEFT, left + (c - 17) * width);
  }
  ClearListCtrl(panel, 23);
  for (int n = 1; n <= 12; n++) {
    char key[16];
    std::snprintf(key, sizeof key, "Aktiv%d", n);
    if (read_definition_int(key) <= 0) continue;
    char number[16];
    std::snprintf(number, sizeof number, n < 10 ? "0%d:" : "%d:", n);
    std::string label = number;
    const char *name = Abgang_Name(n);
    if (name && name[0]) label = label + " " + name;
    const char *description = Abgang_Beschreibung(n);
    if (description && description[0]) {
      char padded[32];
      std::snprintf(padded, sizeof padded, "%-14s", label.c_str());
      label = std::string(label.size() < 14 ? padded : label.c_str()) + " " + description;
    }
    InsertListItem(panel, 23, -1, label.c_str(), n - 1);
  }
}

// Set 17: the online display button alone at the top, all twelve feeders.
void online_feeder_steps(int panel) {
  SetCtrlAttribute(panel, 22, ATTR_VISIBLE, 1);
  SetCtrlAttribute(panel, 22, ATTR_TOP, 3);
  int left = 0;
  GetCtrlAttribute(panel, 17, ATTR_LEFT, &left);
  for (int c = 17; c <= 20; c++) {
    SetCtrlAttribute(panel, c, ATTR_VISIBLE, 0);
    SetCtrlAttribute(panel, c, ATTR_TOP, kOutOfView);
  }
  SetCtrlAttribute(panel, 21, ATTR_LEFT, left);
  ClearListCtrl(panel, 23);
  for (int n = 1; n <= 12; n++) {
    char label[200];
    std::snprintf(label, sizeof label, "*%s%d*", LRST(4.123f), n);
    InsertListItem(panel, 23, -1, label, n - 1);
  }
}

void further_steps(int panel, int set, const char *file) {
  switch (set) {
    case 2:
    case 11: harmonics_steps(panel, set, file); break;
    case 8:
      if (Get_ProgrammType() == 2) SetCtrlAttribute(panel, 2, ATTR_TOP, kOutOfView);
      break;
    case 13: feeder_steps(panel); break;
    case 16:
      SetCtrlAttribute(panel, 2, ATTR_DIMMED, 1);
      SetCtrlAttribute(panel, 3, ATTR_DIMMED, 0);
      break;
    case 17: online_feeder_steps(panel); break;
    default: break;
  }
}

InfoBuffer *new_record(void) {
  auto *record = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  if (record) {
    record->entry_count = 0;
    record->buffers_freed = 1;
  }
  return record;
}

}  // namespace

int construct_eval_set(int set, int choicePanel, int choiceButton, InfoBuffer *existing) {
  if (existing) return 0;
  const SetRow *row = row_of(set);
  if (!row) return 0;
  InfoBuffer *display = new_record();
  InfoBuffer *evaluation = new_record();
  const char *file = panel_file(*row);
  int panel = file ? MyLoadPanel(0, file, row->panelId, kPanelPlacement) : -1;
  if (!display || !evaluation || panel <= 0) {
    // Nothing half-built: a button without record makes the availability
    // pass and the menus leave the set alone.
    std::fprintf(stderr, "evaluation: set %d not built (panel %d of \"%s\": %d)\n", set, row->panelId,
                 file ? file : "", panel);
    if (panel > 0) DiscardPanel(panel);
    freeNULL(&display);
    freeNULL(&evaluation);
    return 0;
  }
  SetCtrlAttribute(choicePanel, choiceButton, ATTR_CALLBACK_DATA, static_cast<void *>(evaluation));
  SetPanelAttribute(choicePanel, ATTR_CALLBACK_DATA, static_cast<void *>(evaluation));
  display->eval_panel = panel;
  further_steps(panel, set, file);
  give_record(panel, row->display, 6, display);
  give_record(panel, row->evaluation, 4, evaluation);
  if (row->panelTakesDisplay) SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(display));
  if ((set == 2 || set == 11) && panel_lives(g_ListBoxHandle))
    SetCtrlAttribute(g_ListBoxHandle, kHarmonicsList, ATTR_CALLBACK_DATA, static_cast<void *>(evaluation));
  ChainPanelCallback(panel, nullptr, display, "data");
  ChainPanelCallback(panel, nullptr, evaluation, "dimm_data");
  g_setPanels[set] = panel;
  evaluation->eval_panel = panel;
  int16_t kind = static_cast<int16_t>(getActualFileType());
  display->file_type_kind = evaluation->file_type_kind = kind;
  return 0;
}

int get_eval_set_handle(int set) { return set >= 0 && set < kEvalSets ? g_setPanels[set] : 0; }

int Set_eval_panel_visible(int panel) {
  SetPanelAttribute(panel, ATTR_ZPLANE_TO_FRONT, 1);
  if (VisibleEvalSetHandle != 0) MySetPanelAttribute(VisibleEvalSetHandle, ATTR_VISIBLE, 0, kKindFirstRow);
  MySetPanelAttribute(panel, ATTR_VISIBLE, 1, kKindFirstRow);
  VisibleEvalSetHandle = panel;
  return 0;
}

void EvalSets_Forget(int panel) {
  if (panel <= 0) return;
  for (int &entry : g_setPanels)
    if (entry == panel) entry = 0;
  if (VisibleEvalSetHandle == panel) VisibleEvalSetHandle = 0;
}

void EvalSets_ReleaseListRecord(void) {
  if (panel_lives(g_ListBoxHandle))
    SetCtrlAttribute(g_ListBoxHandle, kHarmonicsList, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
}

void EvalSets_ResetForTests(void) {
  for (int &entry : g_setPanels) entry = 0;
  g_ListBoxHandle = -1;
  VisibleEvalSetHandle = 0;
}
