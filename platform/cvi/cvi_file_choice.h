// What a file-selection popup takes of the name a person typed or picked,
// by the caller's button kind. "Select" and "load" take an existing file
// only; "save" and "OK" also take a new name, in a new folder where the
// caller allows new folders (the folder is made then, as the chooser's
// new-folder button would). A name without a folder is looked for in the
// start folder; a whole path is taken as it stands, unless the caller keeps
// the person in the start folder. A new name typed without an extension
// gets the default one (the first filter's single "*.ext"); where the
// extension is restricted, also a new name of another type gets it, and an
// existing file must be of the filter's type. A folder is no choice: the
// chooser would enter it.
#pragma once

#include <string>
#include <vector>

namespace cvi {

struct FileRequest {
  std::string folder;  // start folder; "" is the working folder
  std::string spec;    // default file spec: patterns ("*.def;*.vdf") or a proposed name
  std::string types;   // type list ("Definitions (*.def);...")
  int buttonKind = 0;  // VAL_SELECT_BUTTON, VAL_SAVE_BUTTON, VAL_OK_BUTTON, VAL_LOAD_BUTTON
  bool restrictFolder = false, restrictExtension = false, newFolders = false;
};

struct FileChoice {
  int result = 0;     // VAL_EXISTING_FILE_SELECTED, VAL_NEW_FILE_SELECTED, or 0: not taken
  std::string path;   // the whole path taken
  std::string why;    // why not taken
  bool madeFolder = false;
};

// Whether the button kind takes a name that is no file yet.
bool file_request_takes_new(int buttonKind);
// The extension a chooser adds to a new name (".def" of "*.def":
// the spec's single pattern, else that of the type list's first entry); ""
// when there is none.
std::string file_request_extension(const FileRequest &request);
// The files of the start folder the chooser lists first (its first filter,
// and only that one's where the extension is restricted), sorted.
std::vector<std::string> file_request_listed(const FileRequest &request);
FileChoice choose_file(const FileRequest &request, const std::string &typed);

}  // namespace cvi
