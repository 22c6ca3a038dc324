// The item list editor: opening a list file into the tree, deleting and
// moving items, the position dialog, and saving or leaving.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_inifile.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "export_item_codes.h"
#include "export_item_list.h"
#include "export_settings.h"
#include "shell/cfg.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/program_type.h"
#include "shell/tree_view.h"
#include "shell/vlm695.h"

namespace {

// Section that marks a file as an item list. Opening an existing file without it is refused,
// loading passes over it, and write_list puts it in before any item.
const char kMarker[] = "ASCII_PROTOCOL_INI_V3";
// The editor's buttons on the main panel, in the order of their labels.
const struct {
  int control;
  float label;
  CtrlCallbackPtr callback;
} kEditorButtons[] = {{2, 8.026f, loeschen}, {3, 8.027f, close_proto}, {4, 8.028f, quit_proto},
                      {5, 8.029f, position_in_treelist}};

// The position dialog (panel 3 of "vlm695.uir").
enum {
  kPositionPanel = 3,
  kPositionText1 = 2,
  kPositionText2 = 3,
  kPositionNumber = 4,
  kPositionConfirm = 5,
  kPositionColumn0 = 6,  // 6 .. 10: columns 0 .. 4
};
// Tree node of the item being edited while the position dialog is open. Set by
// position_in_treelist and cleared by set_tree_pos, which looks the item up again from this handle
// instead of holding a pointer into the list.
HTREEITEM g_positionItem = nullptr;

// Shows or hides the editor's buttons. Labels and callbacks are set on each showing, before the
// button becomes visible, so the labels follow the message texts loaded at that moment.
void show_editor_buttons(int visible) {
  const int main = GetParentPanel();
  for (const auto &b : kEditorButtons) {
    if (visible) {
      SetCtrlAttribute(main, b.control, ATTR_LABEL_TEXT, LRST(b.label));
      InstallCtrlCallback(main, b.control, b.callback, nullptr);
    }
    SetCtrlAttribute(main, b.control, ATTR_VISIBLE, visible);
  }
}

// Message texts share one buffer: the title is copied before the text is fetched.
void show_message(float title, float text) {
  char kept[kItemTextSize] = "";
  CopyText(kept, sizeof kept, LRST(title));
  MessagePopup(kept, LRST(text));
}

void log_skipped(const char *section, const char *key, const char *why) {
  std::fprintf(stderr, "export items: %s %s of \"%s\" is skipped: %s\n", section, key, global_tree_ini_path, why);
}

// One item line of the file as the tree keeps it; false when skipped.
bool load_item(const char *sectionName, prot_tree_section **section, const char *key, const char *stored) {
  // Fields 0 to 9 are used below without a size check, so this relies on ExportItems_Fields
  // returning at least ten entries even for a short line.
  std::vector<std::string> f = ExportItems_Fields(stored);
  const int kind = Convert_String_to_Eval_prep(f[2].c_str());
  // Both names must be known before the item enters the tree; the preparation code is also the
  // group kind it is appended under.
  if (Convert_String_to_Eval_set(f[1].c_str()) < 0 || kind < 0)
    return log_skipped(sectionName, key, "its evaluation set or preparation cannot be replayed"), false;
  // Text that is not a number reads as 0 and is refused by the range check below.
  const int number = std::atoi(f[0].c_str());
  if (number < 1 || number > kItemNumberMax) return log_skipped(sectionName, key, "its number lies outside 1 .. 100"), false;
  if (getposinlist() >= kItemNumberMax) return log_skipped(sectionName, key, "the list holds 100 items already"), false;
  std::string line = stored;
  // The line is normally kept as stored. Program type 2 rebuilds it each time with a fresh tree
  // text; otherwise only a line that is too long is rebuilt, with its old tree text shortened.
  if (Get_ProgrammType() == 2 || line.size() > kItemLineMax) {
    // Feeder names may have changed since the file was written; a tree text
    // that makes the line too long is cut, never the fields the generator reads.
    char tree[kItemTextSize] = "";
    if (Get_ProgrammType() == 2) Corvan1D_ExcelExportTreeText(f[3].c_str(), std::atoi(f[8].c_str()), tree);
    else CopyText(tree, sizeof tree, f[9].c_str());
    char head[kItemTextSize * 2];
    // The result is the length the fields need, even if head were too small, so the check below
    // also catches a cut. With 150 characters of fields and a limit of 199, the tree text keeps
    // its first 49.
    const int n = std::snprintf(head, sizeof head, "%d;%s;%s;%s;%s;%s;%d;%s;%s;", number, f[1].c_str(), f[2].c_str(),
                                f[3].c_str(), f[4].c_str(), f[5].c_str(), std::atoi(f[6].c_str()), f[7].c_str(),
                                f[8].c_str());
    if (n < 0 || n > kItemLineMax) return log_skipped(sectionName, key, "its fields pass 199 characters"), false;
    line = head + std::string(tree).substr(0, static_cast<size_t>(kItemLineMax - n));
  }
  // The section is made for the first item that passes the checks, so a file section whose items
  // are all skipped adds no node to the tree.
  if (!*section) *section = ExportItems_AddSection(sectionName);
  return ExportItems_Append(*section, kind, key, line.c_str()) != nullptr;
}

void load_items(IniText ini) {
  const int sections = Ini_NumberOfSections(ini);
  // Sections and items are counted from 1 in the ini library.
  for (int s = 1; s <= sections; s++) {
    char *name = nullptr;
    if (Ini_NthSectionName(ini, s, &name) <= 0 || !name || std::strcmp(name, kMarker) == 0) continue;
    const std::string sectionName = name;
    if (Convert_String_to_File_type(sectionName.c_str()) < 0) {
      log_skipped(sectionName.c_str(), "(all items)", "no file type of that name can be replayed");
      continue;
    }
    prot_tree_section *section = nullptr;
    const int items = Ini_NumberOfItems(ini, sectionName.c_str());
    for (int k = 1; k <= items; k++) {
      char *key = nullptr;
      if (Ini_NthItemName(ini, sectionName.c_str(), k, &key) <= 0 || !key) continue;
      const std::string keyName = key;
      char *value = nullptr;
      if (Ini_GetRawStringCopy(ini, sectionName.c_str(), keyName.c_str(), &value) > 0) {
        // Position of the section noted before the append, since growing the list can leave the
        // pointer dangling. It is -1 until the section exists; once load_item has made it, it is
        // the last one in the list.
        const int index = static_cast<int>(section ? section - treelist : -1);
        load_item(sectionName.c_str(), &section, keyName.c_str(), value);
        // The list may have moved when it grew.
        if (index >= 0) section = &treelist[index];
        else if (section) section = &treelist[ExportItems_SectionCount() - 1];
      }
      // The raw string is a copy owned by this loop. When the read failed value is still null,
      // which free accepts.
      std::free(value);
    }
  }
}

// Takes the editor down and resets the flags the callbacks test. The selected node is cleared too,
// because its handle means nothing once the tree control is gone. Unsaved items are lost, so
// close_proto writes the file first.
void close_editor(void) {
  set_add_ini_on(0);
  TV_RemoveTreeCtrl();
  ExportItems_Free();
  show_editor_buttons(0);
  MySetChildpanelPosition(6);
  tree_already_open = 0;
  set_treeview_aktive_flag(0);
  global_tree_IDItem = nullptr;
}

// Writes every live item, group by group, numbering the keys over the file.
int write_list(const char *path) {
  IniText ini = Ini_New(0);
  if (!ini) return -1;
  Ini_PutInt(ini, kMarker, "On", 0);
  // The counter is not reset per section: after Item1 and Item2 under one file type, the next type
  // starts with Item3.
  int key = 0;
  for (int s = 0; s < ExportItems_SectionCount(); s++) {
    const prot_tree_section &section = treelist[s];
    if (!section.tree_item) continue;
    for (const prot_tree_group &group : section.groups)
      for (int i = 0; i < group.item_count; i++) {
        // Deleted items stay in their group with a null tree_item and are passed over here,
        // without leaving a gap in the key numbers.
        if (!group.items[i].tree_item) continue;
        char name[32];
        std::snprintf(name, sizeof name, "%s%d", "Item", ++key);
        Ini_PutRawString(ini, section.name, name, group.items[i].line);
      }
  }
  const int result = Ini_WriteToFile(ini, path);
  Ini_Dispose(ini);
  return result < 0 ? -1 : 0;
}

}  // namespace

// Opens the list file named on the settings panel in the tree editor. The file is checked before
// anything on screen changes, so a refused file leaves the panels as they were.
int Proto_2_Editor(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (tree_already_open == 1) return -1;
  GetCtrlVal(panel, kProto2ConfigFile, global_tree_ini_path);
  bool created = false;
  // Opening for reading only tests that the file exists. If that fails, an empty file is made,
  // which also shows that the path can be written.
  if (FILE *f = std::fopen(global_tree_ini_path, "r")) {
    std::fclose(f);
  } else if (FILE *made = std::fopen(global_tree_ini_path, "w")) {
    std::fclose(made);
    created = true;
  } else {
    show_message(8.023f, 8.022f);
    return -1;
  }
  IniText ini = Ini_New(0);
  if (!ini) return -1;
  // A file just made has no marker yet, so it skips the check and gets its marker further down.
  if (!created && (Ini_ReadFromFile(ini, global_tree_ini_path) < 0 || Ini_SectionExists(ini, kMarker) <= 0)) {
    Ini_Dispose(ini);
    show_message(8.025f, 8.024f);
    return -1;
  }
  const int main = GetParentPanel();
  // The tree comes before the buttons and flags, so a failure here has only the ini object to
  // release.
  if (TV_CreateTreeCtrl(main, 0, 0, 100, 200) != 0) {
    std::fprintf(stderr, "export items: the item tree cannot be made; the editor stays closed\n");
    Ini_Dispose(ini);
    return -1;
  }
  show_editor_buttons(1);
  TV_SetCtrlAttribute(1, 15);
  MySetChildpanelPosition(5);
  set_treeview_aktive_flag(1);
  tree_already_open = 1;
  set_add_ini_on(1);
  // The marker is written at once, so the new file is accepted the next time even if the editor is
  // left without saving.
  if (created) {
    Ini_PutInt(ini, kMarker, "ON", 0);
    Ini_WriteToFile(ini, global_tree_ini_path);
  } else {
    load_items(ini);
  }
  Ini_Dispose(ini);
  DisplayPanel(main);
  return 0;
}

// Deletes the selected item from the tree and marks it dead in the list; its slot is kept. The
// file changes only when the list is saved.
int loeschen(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT || !tree_already_open) return 0;
  // With no output asked for, the call only tests that the selected node still exists.
  if (TV_GetInfo(global_tree_IDItem, nullptr, nullptr, nullptr, 0, nullptr, nullptr) < 0) return -1;
  prot_tree_item *item = ExportItems_FindItem(global_tree_IDItem);
  if (!item) return 0;  // a section or group node
  // The handle is kept in a local because the item's own copy is cleared before update_tree_struct
  // needs it.
  HTREEITEM node = item->tree_item;
  TV_DeleteDocument(node);
  item->tree_item = nullptr;
  item->key[0] = '\0';
  global_tree_IDItem = nullptr;
  // Passes -1 in place of a new position, together with the number the item had.
  update_tree_struct(node, -1, item->number);
  return 0;
}

// Opens the position dialog for the selected item, filled with its number and column choices.
// Nothing in the list changes until set_tree_pos reads the dialog back.
int position_in_treelist(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT || !tree_already_open) return 0;
  prot_tree_item *item = ExportItems_FindItem(global_tree_IDItem);
  if (!item) return -1;
  const int dialog = LoadPanel(0, "vlm695.uir", kPositionPanel);
  if (dialog < 0) return -1;
  g_positionItem = item->tree_item;
  SetPanelPos(dialog, 100, 20);
  SetCtrlVal(dialog, kPositionText1, LRST(8.019f));
  SetCtrlVal(dialog, kPositionText2, LRST(8.020f));
  SetCtrlAttribute(dialog, kPositionConfirm, ATTR_LABEL_TEXT, LRST(8.021f));
  char title[kItemTextSize + 16] = "";
  TV_GetInfo(item->tree_item, nullptr, nullptr, title, sizeof title, nullptr, nullptr);
  SetPanelAttribute(dialog, ATTR_TITLE, title);
  SetCtrlVal(dialog, kPositionNumber, item->number);
  // Column c is held in bit 7 + c of the flags. A value of 640 is 128 + 512 and ticks columns 0
  // and 2; set_tree_pos packs the boxes the same way.
  for (int c = 0; c < 5; c++) SetCtrlVal(dialog, kPositionColumn0 + c, (item->flags >> (7 + c)) & 1);
  InstallPopup(dialog);
  return 0;
}

int set_tree_pos(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  prot_tree_item *item = ExportItems_FindItem(g_positionItem);
  int number = 0;
  GetCtrlVal(panel, kPositionNumber, &number);
  const int live = getposinlist();
  // With 12 live items, 1 to 12 are accepted. For another number item is set to null, so the
  // dialog still closes below but neither the number nor the flags change.
  if (item && (number < 1 || number > live)) {
    std::fprintf(stderr, "export items: position %d refused; the list holds items 1 .. %d\n", number, live);
    item = nullptr;
  }
  if (item) {
    int flags = 0;
    for (int c = 0; c < 5; c++) {
      int on = 0;
      GetCtrlVal(panel, kPositionColumn0 + c, &on);
      if (on) flags |= 128 << c;
    }
    // The old number is read before the renumbering, because update_tree_struct is given both the
    // new and the old one.
    const int old = item->number;
    // The flags are built up from zero, so only bits 7 to 11 can be set afterwards.
    item->flags = flags;
    ExportItems_Renumber(item, number);
    update_tree_struct(item->tree_item, number, old);
  }
  g_positionItem = nullptr;
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}

int close_proto(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT || !tree_already_open) return 0;
  // An empty list closes the editor without asking for a file name and writes nothing.
  if (getposinlist() == 0) {
    close_editor();
    return -1;
  }
  char folder[MAX_PATHNAME_LEN] = "", name[MAX_PATHNAME_LEN] = "", path[MAX_PATHNAME_LEN] = "";
  SplitPath(global_tree_ini_path, nullptr, folder, name);
  char types[kItemTextSize] = "";
  // Copied out first, since the call below fetches the dialog title with LRST while this text is
  // still needed.
  CopyText(types, sizeof types, LRST(8.033f));
  const int answer = FileSelectPopup(folder, name, types, LRST(8.032f), VAL_SAVE_BUTTON, 0, 1, 1, 1, path);
  // Cancelling the file dialog leaves the editor and its list open.
  if (answer != VAL_EXISTING_FILE_SELECTED && answer != VAL_NEW_FILE_SELECTED) return 0;
  // Written before the tree goes: a failed write keeps the list open.
  if (write_list(path) != 0) {
    std::fprintf(stderr, "export items: \"%s\" cannot be written; the list stays open\n", path);
    return -1;
  }
  close_editor();
  // The chosen path becomes the current list file in the global, in the program's ini file and, if
  // the settings panel is open, in its field. Its OK handler is then run as if the button had been
  // pressed.
  CopyText(global_tree_ini_path, sizeof global_tree_ini_path, path);
  WriteAppIniFile("EXPORT", "ExportGenerator_ConfigFile", path, 0);
  if (int settings = PanelCollection_ExistPanel("PROTO_2")) {
    SetCtrlVal(settings, kProto2ConfigFile, path);
    Proto_2_OK(settings, kProto2Button9, EVENT_COMMIT, nullptr, 0, 0);
  }
  return 0;
}

int quit_proto(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Noted before close_editor frees the list. Unlike the other buttons this one does not test
  // whether the editor is open; the return value says whether there was a list.
  const bool hadList = treelist != nullptr;
  close_editor();
  return hadList ? 0 : -1;
}
