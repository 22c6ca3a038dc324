#include "file_type_chooser.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "evaluation_sets.h"
#include "file_type_choice.h"
#include "index_dat.h"
#include "info_buffer.h"
#include "shell/cfg.h"
#include "shell/custom_memory.h"
#include "shell/custom_time.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/shell_popups.h"

char (*Filetype_name)[kFileTypeTagSize] = nullptr;
int VisibleEvalSetHandle = 0;
int *ChooseEvalSet_actual_button_visible = nullptr;

namespace {
FileTypeChoose *g_current = nullptr;
// Holders of readers tested without a panel.
IndexDat *g_loneIndex = nullptr;
char g_loneDefFile[kDefFileNameSize] = "";

// Layout of the chooser being built.
struct RowLayout {
  FileTypeChoose *chooser;
  int left, top, step;
};
RowLayout g_building{};

// The tags in table order with the number of letters compared, the kind and
// the message numbers of the button's on and off texts.
struct KindTag {
  const char *tag;
  int letters, kind;
  float onText, offText;
};
const KindTag kKindTags[] = {
    {"EN", 2, 0, 28.001f, 28.002f},   {"TD", 2, 1, 28.003f, 28.004f},   {"TL", 2, 2, 28.005f, 28.006f},
    {"TSH", 3, 3, 28.007f, 28.008f},  {"CUT", 3, 4, 28.009f, 28.010f},  {"TVS", 3, 5, 28.011f, 28.012f},
    {"MW", 2, 6, 28.013f, 28.014f},   {"TRG", 3, 7, 28.015f, 28.016f},  {"TN", 2, 8, 28.017f, 28.018f},
    {"RND", 3, 9, 28.019f, 28.020f},  {"M4", 2, 11, 28.021f, 28.022f},  {"RTO", 3, 12, 28.025f, 28.026f},
    {"RTT", 3, 13, 28.027f, 28.028f}, {"RTC", 3, 15, 28.029f, 28.030f}, {"RT4", 3, 17, 28.033f, 28.034f},
};

int kind_of_tag(const char *tag) {
  for (const KindTag &t : kKindTags)
    if (std::strncmp(tag, t.tag, static_cast<size_t>(t.letters)) == 0) return t.kind;
  return 0;
}

FileTypeChoose *chooser_of(int panel) {
  void *data = nullptr;
  if (panel <= 0 || GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<FileTypeChoose *>(data);
}

const int kEvaluationGraph = 17;

// The set panels linked to the choice buttons, in the order their records
// are released; the events set's second panel goes first. The panels are
// discarded and forgotten, so no table entry leads to a freed record; the
// event window leaves the panel collection with its panel, so that no
// later walk of the collection meets its freed handle.
void close_set_panels(int choice) {
  for (int button : {12, 13, 10, 9, 11, 5, 4, 2, 8, 7, 14, 3, 6}) {
    void *data = nullptr;
    GetCtrlAttribute(choice, button, ATTR_CALLBACK_DATA, &data);
    auto *record = static_cast<InfoBuffer *>(data);
    if (!record) continue;
    if (button == 3 && record->event_panel > 0) MyDiscardPanel(record->event_panel);
    int setPanel = record->eval_panel;
    close_panel(setPanel, record);  // frees the record
    SetCtrlAttribute(choice, button, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
    if (setPanel > 0) {
      EvalSets_Forget(setPanel);
      // A set's bar docks in a tool bar row: the row forgets it as it goes,
      // and no later layout of the rows meets its freed handle.
      DiscardOrHidePanel(setPanel, 0, 1);
    }
  }
  EvalSets_ReleaseListRecord();
}

void make_current(FileTypeChoose *chooser) {
  g_current = chooser;
  Filetype_name = chooser ? chooser->tags : nullptr;
}
}  // namespace

IndexDat *get_src_index_struct(void) { return g_current ? g_current->sourceIndex : g_loneIndex; }
IndexDat *get_trg_index_struct(void) { return g_current ? g_current->targetIndex : nullptr; }

int get_active_deffilename(char *buffer) {
  if (buffer) std::snprintf(buffer, kDefFileNameSize, "%s", g_current ? g_current->defFileName : g_loneDefFile);
  return 0;
}

int GetInt_FileTye(int panel, int control) {
  void *data = nullptr;
  if (GetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, &data) < 0 || !data) return -1;
  return static_cast<FileType *>(data)->kind;
}

void FileTypeChooser_SetCurrent(char (*tags)[kFileTypeTagSize], IndexDat *index, const char *defFileName) {
  g_current = nullptr;
  Filetype_name = tags;
  g_loneIndex = index;
  std::snprintf(g_loneDefFile, sizeof g_loneDefFile, "%s", defFileName ? defFileName : "");
}

FileTypeChoose *FileTypeChooser_Current(void) { return g_current; }
int getActualFileType(void) { return g_current && g_current->current ? g_current->current->kind : -1; }

void ButtonOnOffText(int button, int kind) {
  FileTypeChoose *chooser = g_building.chooser ? g_building.chooser : g_current;
  if (!chooser) return;
  for (const KindTag &t : kKindTags) {
    if (t.kind != kind) continue;
    SetCtrlAttribute(chooser->panel, button, ATTR_ON_TEXT, LRST(t.onText));
    SetCtrlAttribute(chooser->panel, button, ATTR_OFF_TEXT, LRST(t.offText));
    return;
  }
}

int ConstructFileType(const char *tag, const char *extension, int buttonTemplate, int row, int evalChoicePanel) {
  FileTypeChoose *chooser = g_building.chooser;
  if (!chooser || row < 0 || row >= kFileTypeKinds) return 0;
  auto *type = static_cast<FileType *>(callocmy(1, sizeof(FileType)));
  if (!type) return 0;
  chooser->current = type;
  int kind = kind_of_tag(tag);
  std::snprintf(chooser->tags[kind], kFileTypeTagSize, "%s", tag);
  std::snprintf(chooser->extensions[kind], kFileTypeTagSize, "%s", extension);
  chooser->rowKinds[row] = kind;
  type->kind = kind;
  std::snprintf(type->tag, kFileTypeTagSize, "%s", tag);
  std::snprintf(type->extension, kFileTypeTagSize, "%s", extension);
  int button = buttonTemplate;
  if (row > 0) {
    g_building.top += g_building.step;
    button = DuplicateCtrl(chooser->panel, buttonTemplate, chooser->panel, "", g_building.top, g_building.left);
  }
  chooser->rowButtons[row] = button;
  ButtonOnOffText(button, kind);
  if (evalChoicePanel > 0) IniEvalSet(kind, &type->evaluationCount, type->evaluations, &type->chosenEvaluation);
  SetCtrlAttribute(chooser->panel, button, ATTR_CALLBACK_DATA, static_cast<void *>(type));
  return 0;
}

namespace {

// The controls from a panel row down move by this many pixels.
void move_controls_below(int panel, int from, int by) {
  int ctrl = 0;
  GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &ctrl);
  while (ctrl > 0) {
    int top = 0;
    GetCtrlAttribute(panel, ctrl, ATTR_TOP, &top);
    if (top >= from) SetCtrlAttribute(panel, ctrl, ATTR_TOP, top + by);
    GetCtrlAttribute(panel, ctrl, ATTR_NEXT_CTRL, &ctrl);
  }
}

}  // namespace

int CreateFileTypeChoose(const char *uirFile, int panelId, int graph, int buttonTemplate, const char *evalUir,
                         int evalPanelId, int fileTypeCount, const char *keyPrefix) {
  auto *chooser = static_cast<FileTypeChoose *>(callocmy(1, sizeof(FileTypeChoose)));
  if (!chooser) return -12;
  make_current(chooser);
  chooser->evalChoicePanel = -1;
  for (int i = 0; i < kFileTypeKinds; i++) chooser->rowButtons[i] = chooser->rowKinds[i] = -1;
  int panel = MyLoadPanel(0, uirFile, panelId, 0);
  if (panel < 0) {
    make_current(nullptr);
    freeNULL(&chooser);
    return panel;
  }
  chooser->panel = panel;
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(chooser));
  chooser->evalChoicePanel = 0;
  if (evalUir && evalUir[0]) {
    int choice = MyLoadPanel(0, evalUir, evalPanelId, kKindLeft);
    if (choice > 0) {
      SetPanelAttribute(choice, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
      chooser->evalChoicePanel = choice;
    }
  }
  if (fileTypeCount > kFileTypeKinds) fileTypeCount = kFileTypeKinds;
  if (fileTypeCount < 0) fileTypeCount = 0;
  chooser->fileTypeCount = fileTypeCount;

  int height = 0, left = 0, top = 0;
  GetCtrlAttribute(panel, buttonTemplate, ATTR_HEIGHT, &height);
  GetCtrlAttribute(panel, buttonTemplate, ATTR_LEFT, &left);
  GetCtrlAttribute(panel, buttonTemplate, ATTR_TOP, &top);
  g_building = RowLayout{chooser, left, top, static_cast<int>(height * 1.1)};
  if (graph) {
    // The graph takes one band per kind beside its button; the rows below
    // it (the times, "Whole view", "Close") and the panel's foot follow its
    // foot, so none is cut off the panel.
    // The band heights are no quantity, so the axis shows no numbers; row
    // 0's band at the top, as the buttons go down; the spans' times read as
    // the begin and end fields show them.
    SetCtrlAttribute(panel, graph, ATTR_YREVERSE, 1);
    SetCtrlAttribute(panel, graph, ATTR_YLABEL_VISIBLE, 0);
    SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_AUTOSCALE, 0.0, 0.0);
    SetCtrlAttribute(panel, graph, ATTR_XFORMAT, TimeAxisFormat(-1));
    int graphTop = 0, fileHeight = 0, panelHeight = 0, plotTop = 0, plotHeight = 0;
    GetCtrlAttribute(panel, graph, ATTR_TOP, &graphTop);
    GetCtrlAttribute(panel, graph, ATTR_HEIGHT, &fileHeight);
    GetPanelAttribute(panel, ATTR_HEIGHT, &panelHeight);
    GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_TOP, &plotTop);
    GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_HEIGHT, &plotHeight);
    // The plot area, not the whole control (which holds the time labels
    // and margins too), spans the button column: one step per band, each
    // band's middle beside its button's middle.
    const int step = g_building.step;
    const int graphHeight = fileTypeCount * step + (fileHeight - plotHeight);
    move_controls_below(panel, graphTop + fileHeight, graphHeight - fileHeight);
    SetPanelAttribute(panel, ATTR_HEIGHT, panelHeight + graphHeight - fileHeight);
    SetCtrlAttribute(panel, graph, ATTR_HEIGHT, graphHeight);
    SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, fileTypeCount * 100.0);
    g_building.top = graphTop + plotTop + (step - height) / 2;
    SetCtrlAttribute(panel, buttonTemplate, ATTR_TOP, g_building.top);
  }
  for (int i = 0; i < fileTypeCount; i++) {
    char key[64];
    std::snprintf(key, sizeof key, "%s%d", keyPrefix, i + 1);
    char words[3][kFileTypeTagSize] = {};
    get_string_cfg(key, 3, &words[0][0], kFileTypeTagSize);
    ConstructFileType(words[0], words[1], buttonTemplate, i, chooser->evalChoicePanel);
  }
  g_building = RowLayout{};
  if (fileTypeCount == 1 && chooser->rowKinds[0] != 17) {
    SetCtrlAttribute(panel, buttonTemplate, ATTR_VISIBLE, 0);
    SetCtrlVal(panel, buttonTemplate, 1);
    if (graph) {
      int graphLeft = 0, graphWidth = 0;
      GetCtrlAttribute(panel, graph, ATTR_LEFT, &graphLeft);
      GetCtrlAttribute(panel, graph, ATTR_WIDTH, &graphWidth);
      SetCtrlAttribute(panel, graph, ATTR_LEFT, 4);
      SetCtrlAttribute(panel, graph, ATTR_WIDTH, graphWidth + graphLeft - 4);
    }
  }
  if (chooser->evalChoicePanel > 0) {
    Dimm_and_Ini_ChooseEvalBottons();
    SetCtrlsVisible(0, -1);
    MyDisplayPanel(chooser->evalChoicePanel, 0, kKindLeft, -1);
  }
  ChooseEvalSet_actual_button_visible = chooser->evaluationAvailable;
  VisibleEvalSetHandle = chooser->visibleEvalSetPanel;
  // Built where no main window stands (the panel audit builds it alone), it
  // has no area to be placed in.
  int areaWidth = 0, areaHeight = 0;
  if (GetChildPanelAttribute(-1, nullptr) > 0 && GetChildPanelAttribute(ATTR_WIDTH, &areaWidth) >= 0 &&
      GetChildPanelAttribute(ATTR_HEIGHT, &areaHeight) >= 0) {
    SetPanelAttribute(panel, ATTR_LEFT, areaWidth / 15);
    SetPanelAttribute(panel, ATTR_TOP, areaHeight / 15);
  }
  return panel;
}

void DestructFileType(FileTypeChoose *chooser, int button) {
  if (!chooser) return;
  void *data = nullptr;
  if (GetCtrlAttribute(chooser->panel, button, ATTR_CALLBACK_DATA, &data) < 0 || !data) return;
  auto *type = static_cast<FileType *>(data);
  if (chooser->current == type) chooser->current = nullptr;
  SetCtrlAttribute(chooser->panel, button, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
  freeNULL(&type);
}

int CloseFileTypeChoose(int panel) {
  FileTypeChoose *chooser = chooser_of(panel);
  if (!chooser) return 0;
  if (chooser->sourceIndex) {
    free_index_dat(chooser->sourceIndex);
    freeNULL(&chooser->sourceIndex);
  }
  if (chooser->targetIndex) {
    free_index_dat(chooser->targetIndex);
    freeNULL(&chooser->targetIndex);
  }
  if (chooser->evalChoicePanel > 0) {
    close_set_panels(chooser->evalChoicePanel);
    MyDiscardPanel(chooser->evalChoicePanel);
    chooser->evalChoicePanel = 0;
  }
  for (int row = 0; row < kFileTypeKinds; row++)
    if (chooser->rowButtons[row] > 0) DestructFileType(chooser, chooser->rowButtons[row]);
  for (int kind = 0; kind < kFileTypeKinds; kind++) {
    freeNULL(&chooser->sourcePlots[kind]);
    freeNULL(&chooser->targetPlots[kind]);
  }
  bool wasCurrent = chooser == g_current;
  if (wasCurrent) make_current(nullptr);
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
  freeNULL(&chooser);
  MyDiscardPanel(panel);
  ChooseEvalSet_actual_button_visible = g_current ? g_current->evaluationAvailable : nullptr;
  if (!g_current) {
    // The evaluation panel's chooser comes back, the online one wins.
    if (int evaluation = PanelCollection_ExistPanel("AUSWERT")) Registered_FileTypeHandle(evaluation);
    if (int online = PanelCollection_ExistPanel("ONLINE_ALL")) Registered_FileTypeHandle(online);
  }
  return 0;
}

int Registered_FileTypeHandle(int panel) {
  FileTypeChoose *chooser = chooser_of(panel);
  if (!chooser) return 0;
  if (chooser == g_current) return -1;
  FileTypeChoose *previous = g_current;
  make_current(chooser);
  if (chooser->evalChoicePanel > 0) {
    if (previous && previous->evalChoicePanel > 0 && previous->evalChoicePanel != chooser->evalChoicePanel)
      MySetPanelAttribute(previous->evalChoicePanel, ATTR_VISIBLE, 0, kKindLeft);
    MySetPanelAttribute(chooser->evalChoicePanel, ATTR_VISIBLE, 1, kKindLeft);
    ChooseEvalSet_actual_button_visible = chooser->evaluationAvailable;
    int set = chooser->current ? chooser->current->chosenEvaluation : 0;
    if (int setPanel = get_eval_set_handle(set)) Set_eval_panel_visible(setPanel);
  }
  return 0;
}

int *FileTypeChooser_AvailabilityFlags(void) { return ChooseEvalSet_actual_button_visible; }
int getActualFileTypeHandle(void) { return g_current ? g_current->panel : 0; }
int get_ChooseEvalSetHandle(void) { return g_current ? g_current->evalChoicePanel : -1; }

int getActualSettingsHandle(int kind) {
  if (!g_current || kind < 0 || kind >= kFileTypeKinds) return 0;
  return g_current->settingsPanels[kind];
}

int Get_FileTypePanel_Cursor_Pos(double *begin, double *end) {
  double lower = 0.0, upper = 0.0;
  if (g_current) Get_Panel_Cursor_Pos(&lower, &upper, g_current->panel, kEvaluationGraph);
  if (begin) *begin = lower;
  if (end) *end = upper;
  return 0;
}
