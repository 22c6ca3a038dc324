// Opening, deleting and saving definitions. The kind of a file follows the
// letter after the last dot of its name, never a dot of a folder name. A
// failed read leaves the previous definition current under its own name:
// the data readers derive their file names from g_DefFileName.
#include "file_menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "custom_files.h"
#include "custom_strings.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "main_menu.h"
#include "main_window.h"
#include "messages.h"
#include "panel_collection.h"
#include "program_type.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "status_line.h"
#include "velmora_main.h"
#include "vlm695.h"

namespace {

std::string message(int section, int entry) { return LRS(section, entry); }

// The file-name part of a path (after the last separator of either kind).
const char *file_part(const char *path) {
  // The result points into path itself, so its distance from path is the folder's length; a path
  // ending in a separator gives an empty name.
  const char *name = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// Only one letter decides, in either case: "plant.def" gives 'd'. A name without a dot is judged
// by its own first letter.
int kind_of(const char *path) {
  const char *name = file_part(path);
  const char *dot = std::strrchr(name, '.');
  char letter = dot ? dot[1] : name[0];
  if (letter == 'd' || letter == 'D') return kOpenDefinition;
  if (letter == 'v' || letter == 'V') return kOpenDefaultDefinition;
  return kOpenFailed;
}

// The folder is stored with its closing separator, and as empty text for a bare file name.
void store_last_open_path(const char *path) {
  std::string folder(path, static_cast<size_t>(file_part(path) - path));
  WriteAppIniFile("Path", "LastOpenPath", folder.c_str(), 0);
}

// True only for the first button. Convert_String works in place, so it gets a local copy, cut to
// kMessageResultSize.
bool ask_two(const std::string &title, const std::string &text, const std::string &first, const std::string &second) {
  char converted[kMessageResultSize];
  std::snprintf(converted, sizeof converted, "%s", text.c_str());
  Convert_String(converted, 0);
  return GenericMessagePopup(title.c_str(), converted, first.c_str(), second.c_str(), nullptr, nullptr, 0, 0,
                             VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2) == VAL_GENERIC_POPUP_BTN1;
}

// Base name without extension and its folder.
void split_base(const char *path, std::string *folder, std::string *base) {
  // The folder keeps its closing separator, so callers can join folder, base and extension
  // directly. Only the last extension goes: "C:\a\m.x.def" gives "C:\a\" and "m.x".
  const char *name = file_part(path);
  *folder = std::string(path, static_cast<size_t>(name - path));
  const char *dot = std::strrchr(name, '.');
  *base = dot ? std::string(name, static_cast<size_t>(dot - name)) : std::string(name);
}

std::string with_placeholder(int section, int entry, const std::string &value) {
  char text[kMessageResultSize];
  FillMessagePlaceholder(text, sizeof text, LRS(section, entry), "%s", value.c_str());
  return text;
}

}  // namespace

// Leaves the panels that belong to the former definition by calling their own close callbacks with
// EVENT_COMMIT. g_DefFileName must already hold the new name, because the status line is filled
// from it here.
int deffile_change(void) {
  if (int online = PanelCollection_ExistPanel("ONLINE_ALL")) services::Online_Pan_Close(online, 0, EVENT_COMMIT, nullptr, 0, 0);
  if (int evaluation = PanelCollection_ExistPanel("AUSWERT"))
    services::Auswert_Pan_Close(evaluation, 0, EVENT_COMMIT, nullptr, 0, 0);
  StatusZeile_InsertFileName(g_DefFileName);
  reset_scale_flag();
  return 0;
}

// Mode 0 asks for a file, 1 opens the one named in g_DefFileName, 2 opens the default definition
// below the program folder, and other values pick an entry of the recently used list. All of them
// meet in the same read sequence, and the result is the kind of file opened or one of the negative
// codes.
int Menu_File_Open_Proc(int mode) {
  char previous[260];
  // Copied before the dialog branch overwrites g_DefFileName; the failure path at the end restores
  // from it.
  std::snprintf(previous, sizeof previous, "%s", g_DefFileName);
  char path[260] = "";
  int kind = kOpenFailed;
  if (mode == 0) {
    char lastPath[kIniValueMax + 1], programDir[1024], types[2 * kMessageResultSize];
    GetProjectDir(programDir);
    ReadAppIniFile("Path", "LastOpenPath", lastPath, programDir, 0);
    std::snprintf(types, sizeof types, "%s (*.def);%s (*.vdf)", message(7, 27).c_str(), message(7, 28).c_str());
    char chosen[1024] = "";
    if (FileSelectPopup(lastPath, "*.def;*.vdf", types, message(7, 26).c_str(), VAL_LOAD_BUTTON, 0, 0, 1, 0, chosen) ==
        VAL_NO_FILE_SELECTED) {
      std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", "nofile.err");
      return kOpenFailed;
    }
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", chosen);
    // A chosen file continues as mode 1, so it is classified and listed like a file named
    // beforehand.
    mode = 1;
  }
  if (mode == 1) {
    std::snprintf(path, sizeof path, "%s", g_DefFileName);
    kind = kind_of(path);
    RecentlyUsedVerwalten(2, 0, path);
  } else if (mode == 2) {
    char programDir[1024], folder[1024];
    GetProjectDir(programDir);
    MakePathname(programDir, default_def_path, folder);
    MakePathname(folder, default_def_name, path);
    // Missing (a program folder made without its default definitions): say which file, where.
    if (IstFileVorhanden(path, 0) != 0) return kOpenFailed;
    kind = kOpenDefinition;
  } else {
    if (RecentlyUsedVerwalten(1, mode, path) < 0) return kOpenFailed;
    // Here a name that is not a default definition counts as a definition, so an unknown extension
    // does not give kOpenFailed as it does in mode 1.
    kind = kind_of(path) == kOpenDefaultDefinition ? kOpenDefaultDefinition : kOpenDefinition;
  }
  // Mode 2 is left out because its path lies below the program folder; storing it would move the
  // next dialog away from the user's last folder.
  if (mode != 2 && kind != kOpenFailed) store_last_open_path(path);
  if (kind == kOpenDefaultDefinition) {
    if (int editor = PanelCollection_ExistPanel("SETTING")) {
      // Asked before anything is read, so declining leaves the loaded data and the editor alone;
      // the separate code lets a caller tell this from a failed read.
      if (!ask_two(message(7, 30), message(7, 31), message(7, 29), message(7, 32))) return kOpenKeptEditor;
      services::Setting_Close(editor, 0, EVENT_COMMIT, nullptr, 0, 0);
    }
  }
  // Must come before deffile_change, which displays this name. For a default definition the online
  // and evaluation panels stay open.
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", path);
  if (kind != kOpenDefaultDefinition) deffile_change();
  char defaultPath[1024], programDir[1024], folder[1024];
  GetProjectDir(programDir);
  MakePathname(programDir, default_def_path, folder);
  MakePathname(folder, default_def_name, defaultPath);
  // The default definition is read before the requested file on every open, even in mode 2, where
  // both paths name the same file. Its result is not checked; only the second read decides
  // success.
  services::read_def(defaultPath, 0, 0, 1);
  if (services::read_def(path, 0, 0, 0) < 0) {
    // The previous definition stays current, under its own name.
    services::SetDefDataCurrentBuffer(0);
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", previous);
    // deffile_change may already have shown the new name, so the status line has to be set back as
    // well.
    StatusZeile_InsertFileName(g_DefFileName);
    return kOpenFailed;
  }
  g_DefFileLoaded = 1;
  return kind;
}

// Removes the chosen definition together with the files that share its base name, leaving default
// definitions in place. Cancelling either dialog returns 0, just as a finished deletion does; -1
// means a read-only file stopped it. Files deleted before that one was met stay deleted.
int Menu_File_Erase(void) {
  char chosen[1024] = "";
  if (FileSelectPopup("", "*.def", "*.def", message(7, 33).c_str(), VAL_SELECT_BUTTON, 0, 1, 1, 0, chosen) ==
      VAL_NO_FILE_SELECTED)
    return 0;
  int readOnly = 0;
  if (GetFileAttrs(chosen, &readOnly, nullptr, nullptr, nullptr) >= 0 && readOnly) {
    MessagePopup(message(7, 35).c_str(), message(7, 34).c_str());
    return -1;
  }
  std::string folder, base;
  split_base(chosen, &folder, &base);
  if (!ask_two(message(7, 39), with_placeholder(7, 36, base), message(7, 37), message(7, 38))) return 0;
  SetWaitCursor(1);
  // For "C:\a\m.def" this searches "C:\a\m.*", so the definition itself is among the files found.
  std::string pattern = folder + base + ".*";
  char found[1024];
  int index = 0;
  for (int rc = GetFirstFile(pattern.c_str(), 1, 1, 0, 0, 1, 0, found); rc == 0; rc = GetNextFile(found), index++) {
    // The search yields bare names, so the folder is put in front again before a file is touched.
    std::string name(found);
    // Only this base name: "m.*" must not reach "m.x.def" through a loose match.
    if (name.compare(0, base.size() + 1, base + ".") != 0) continue;
    std::string extension = name.size() >= 3 ? name.substr(name.size() - 3) : name;
    // "m.vdf" survives the deletion of "m.def".
    if (extension == "vdf" || extension == "VDF") continue;
    std::string full = folder + name;
    int locked = 0;
    if (GetFileAttrs(full.c_str(), &locked, nullptr, nullptr, nullptr) >= 0 && locked) {
      // This early return skips the reset after the loop, so the wait cursor is ended here, before
      // the popup.
      SetWaitCursor(0);
      if (index == 0)
        MessagePopup(message(7, 41).c_str(), message(7, 40).c_str());
      else
        MessagePopup(message(7, 43).c_str(), message(7, 42).c_str());
      return -1;
    }
    DeleteFile(full.c_str());
  }
  SetWaitCursor(0);
  MessagePopup(message(7, 45).c_str(), with_placeholder(7, 44, base).c_str());
  return 0;
}

// Has two jobs. With the evaluation open and no settings editor, it copies the current
// definition's files to a new base name and leaves g_DefFileName unchanged. Otherwise it writes
// the definition in memory to the chosen file and makes that the current one. Cancelling returns
// -1 in both cases, as does a failed write.
int Menu_File_Saveas_Proc(void) {
  if (PanelCollection_ExistPanel("AUSWERT") && !PanelCollection_ExistPanel("SETTING")) {
    std::string first = message(7, 46);
    // The first two characters of the message are dropped; the size test keeps substr from
    // throwing on a text shorter than that.
    std::string title = (first.size() > 2 ? first.substr(2) : std::string()) + " " + message(7, 47);
    char chosen[1024] = "";
    if (FileSelectPopup("", "*.def", "*.def", title.c_str(), VAL_SAVE_BUTTON, 0, 1, 1, 1, chosen) ==
        VAL_NO_FILE_SELECTED)
      return -1;
    std::string folder, base, targetFolder, targetBase;
    split_base(g_DefFileName, &folder, &base);
    split_base(chosen, &targetFolder, &targetBase);
    char found[1024];
    std::string pattern = folder + base + ".*";
    for (int rc = GetFirstFile(pattern.c_str(), 1, 1, 0, 0, 1, 0, found); rc == 0; rc = GetNextFile(found)) {
      std::string name(found);
      if (name.compare(0, base.size() + 1, base + ".") != 0) continue;
      // Everything after the base name is kept, so saving "m.def" as "n.def" also copies "m.abc"
      // to "n.abc".
      std::string extension = name.substr(base.size() + 1);
      CopyFile((folder + name).c_str(), (targetFolder + targetBase + "." + extension).c_str());
    }
    return 0;
  }
  char description[kDescriptionSize];
  // The table's text must enter the definition before write_def runs, or the file would get the
  // description stored earlier.
  Description_FromTable(newpanel, description, sizeof description);
  services::put_string("description", 1, description);
  std::string title = message(7, 48) + " " + message(7, 49);
  const char *types = Get_ProgrammType() == 2 ? "*.vdf;*.def" : "*.def;*.vdf";
  char chosen[1024] = "";
  if (FileSelectPopup("", "*.vdf", types, title.c_str(), VAL_SAVE_BUTTON, 0, 0, 1, 1, chosen) == VAL_NO_FILE_SELECTED)
    return -1;
  // The choice waits in savefilename and becomes g_DefFileName only once the write has succeeded.
  std::snprintf(savefilename, sizeof savefilename, "%s", chosen);
  if (services::write_def(savefilename, 0, 0) < 0) {
    // Nothing was written: the current name, status line and title stay.
    MessagePopup(message(7, 191).c_str(), with_placeholder(7, 190, savefilename).c_str());
    return -1;
  }
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", savefilename);
  StatusZeile_InsertFileName(g_DefFileName);
  // Done only after a successful write, since Description_Unsaved compares the table with what was
  // last marked.
  if (newpanel > 0) Description_MarkSaved(newpanel);
  if (newpanel > 0) {
    char editorTitle[2 * kMessageResultSize];
    std::string prefix = message(7, 68);
    if (g_DefFileName[0])
      std::snprintf(editorTitle, sizeof editorTitle, "%s  -  %s", prefix.c_str(), g_DefFileName);
    else
      std::snprintf(editorTitle, sizeof editorTitle, "%s", prefix.c_str());
    SetPanelAttribute(newpanel, ATTR_TITLE, editorTitle);
  }
  return 0;
}
