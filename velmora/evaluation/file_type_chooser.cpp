#include "file_type_chooser.h"

#include <cstdio>

#include "cvi_userint.h"

char (*Filetype_name)[kFileTypeTagSize] = nullptr;

namespace {
IndexDat *g_index = nullptr;
char g_defFile[kDefFileNameSize] = "";
}  // namespace

IndexDat *get_src_index_struct(void) { return g_index; }

int get_active_deffilename(char *buffer) {
  if (buffer) std::snprintf(buffer, kDefFileNameSize, "%s", g_defFile);
  return 0;
}

int GetInt_FileTye(int panel, int control) {
  void *data = nullptr;
  if (GetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, &data) < 0 || !data) return -1;
  return static_cast<FileType *>(data)->kind;
}

void FileTypeChooser_SetCurrent(char (*tags)[kFileTypeTagSize], IndexDat *index, const char *defFileName) {
  Filetype_name = tags;
  g_index = index;
  std::snprintf(g_defFile, sizeof g_defFile, "%s", defFileName ? defFileName : "");
}
