#include "file_type_chooser.h"

#include <cstdio>
#include <cstring>

#include "cfg.h"
#include "custom_memory.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "index_dat.h"
#include "main_window.h"
#include "messages.h"
#include "panel_collection.h"

char (*Filetype_name)[kFileTypeTagSize] = nullptr;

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

int ConstructFileType(const char *tag, const char *extension, int buttonTemplate, int row, int) {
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
  SetCtrlAttribute(chooser->panel, button, ATTR_CALLBACK_DATA, static_cast<void *>(type));
  return 0;
}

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
  // Only the transfer mode is built here; it has no evaluation-choice panel.
  (void)evalUir;
  (void)evalPanelId;
  chooser->evalChoicePanel = 0;
  if (fileTypeCount > kFileTypeKinds) fileTypeCount = kFileTypeKinds;
  if (fileTypeCount < 0) fileTypeCount = 0;
  chooser->fileTypeCount = fileTypeCount;

  int height = 0, left = 0, top = 0;
  GetCtrlAttribute(panel, buttonTemplate, ATTR_HEIGHT, &height);
  GetCtrlAttribute(panel, buttonTemplate, ATTR_LEFT, &left);
  GetCtrlAttribute(panel, buttonTemplate, ATTR_TOP, &top);
  g_building = RowLayout{chooser, left, top, static_cast<int>(height * 1.1)};
  if (graph) {
    SetCtrlAttribute(panel, graph, ATTR_HEIGHT, fileTypeCount * (height + 2) - 2);
    SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, fileTypeCount * 100.0);
    SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_AUTOSCALE, 0.0, 0.0);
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
  if (graph) {
    int graphTop = 0, graphHeight = 0;
    GetCtrlAttribute(panel, graph, ATTR_TOP, &graphTop);
    GetCtrlAttribute(panel, graph, ATTR_HEIGHT, &graphHeight);
    SetPanelAttribute(panel, ATTR_HEIGHT, graphTop + graphHeight + 10);
  }
  int areaWidth = 0, areaHeight = 0;
  if (GetChildPanelAttribute(ATTR_WIDTH, &areaWidth) >= 0 && GetChildPanelAttribute(ATTR_HEIGHT, &areaHeight) >= 0) {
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
  make_current(chooser);
  return 0;
}
