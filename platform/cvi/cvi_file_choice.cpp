/*
 * Turns the name a person typed into a full path and decides whether a file popup takes it, and
 * lists the files the popup offers. choose_file builds the path, completes its extension, checks
 * the folder limits and only then looks at the disk for the file. Each refusal returns early with
 * result 0 and a reason in why. The first filter from the request's spec and types drives the
 * listing, the default extension and the type check alike.
 */
#include "cvi_file_choice.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cvi_file_filters.h"
#include "cvi_userint.h"

namespace cvi {
namespace {

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be read
// does not.
bool is_folder(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string start_folder(const FileRequest &r) {
  if (!r.folder.empty()) return r.folder;
  char here[4096];
  return getcwd(here, sizeof here) ? here : ".";
}

// "/x/a.def" gives "/x", "/a.def" gives "/", and a bare "a.def" gives ".".
std::string folder_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every missing folder of the path made, outermost first.
bool make_folders(const std::string &path) {
  if (path.empty() || is_folder(path)) return true;
  if (!make_folders(folder_of(path))) return false;
  // The folder may have appeared since the test above, so EEXIST is no failure as long as it is a
  // folder.
  return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && is_folder(path));
}

// realpath resolves links and "..", so different spellings of one folder match. It fails for a
// folder that does not exist, and then the plain texts are compared.
bool same_folder(const std::string &a, const std::string &b) {
  char ra[4096], rb[4096];
  if (!realpath(a.c_str(), ra) || !realpath(b.c_str(), rb)) return a == b;
  return std::string(ra) == rb;
}

// The filter the chooser shows first; a restricted one offers no other.
FileFilter first_filter(const FileRequest &r) { return file_filters(r.spec, r.types).front(); }

}  // namespace

bool file_request_takes_new(int buttonKind) { return buttonKind == VAL_SAVE_BUTTON || buttonKind == VAL_OK_BUTTON; }

std::string file_request_extension(const FileRequest &r) {
  const FileFilter f = first_filter(r);
  // With several patterns, as in "*.def;*.vdf", there is no single extension to add.
  if (f.patterns.size() != 1) return "";
  const std::string &p = f.patterns[0];
  // Only "*.ext": a pattern with other wildcards names no one extension.
  if (p.size() < 3 || p.compare(0, 2, "*.") != 0 || p.find_first_of("*?[", 2) != std::string::npos) return "";
  return p.substr(1);
}

std::vector<std::string> file_request_listed(const FileRequest &r) {
  std::vector<std::string> names;
  const std::string folder = start_folder(r);
  DIR *dir = opendir(folder.c_str());
  if (!dir) return names;
  const FileFilter f = first_filter(r);
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && is_file(folder + "/" + name) && file_filter_matches(f, name)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

FileChoice choose_file(const FileRequest &r, const std::string &typed) {
  FileChoice c;
  if (typed.empty()) {
    c.why = "no file name";
    return c;
  }
  c.path = typed[0] == '/' ? typed : start_folder(r) + "/" + typed;
  // The path ends in a slash, so it names only a folder.
  if (name_of(c.path).empty()) {
    c.why = "no file name after the folder \"" + c.path + "\"";
    return c;
  }
  if (is_folder(c.path)) {
    c.why = "\"" + c.path + "\" is a folder";
    return c;
  }
  const bool takesNew = file_request_takes_new(r.buttonKind);
  // A name typed without an extension is one of the default kind, as the
  // system's own save dialogs take it: "north" saved as "north.vdf", which
  // the opening chooser then lists.
  if (takesNew && name_of(c.path).find('.', 1) == std::string::npos) c.path += file_request_extension(r);
  // With the filter "*.vdf", "north.txt" becomes "north.txt.vdf" when saving but is refused when
  // loading.
  if (r.restrictExtension && !file_filter_matches(first_filter(r), name_of(c.path))) {
    const std::string extension = file_request_extension(r);
    if (!takesNew || extension.empty()) {
      c.why = "\"" + name_of(c.path) + "\" is no file of the type \"" + first_filter(r).name + "\"";
      return c;
    }
    c.path += extension;
  }
  const std::string folder = folder_of(c.path);
  if (r.restrictFolder && !same_folder(folder, start_folder(r))) {
    c.why = "\"" + c.path + "\" lies outside the folder \"" + start_folder(r) + "\"";
    return c;
  }
  // This test follows the extension step, so "north" finds an existing "north.vdf" and is reported
  // as existing, not new.
  if (is_file(c.path)) {
    c.result = VAL_EXISTING_FILE_SELECTED;
    return c;
  }
  if (!takesNew) {
    c.why = "there is no file \"" + c.path + "\"";
    return c;
  }
  if (!is_folder(folder)) {
    if (!r.newFolders) {
      c.why = "there is no folder \"" + folder + "\"";
      return c;
    }
    // Folders are made only after the checks above have passed, so a name refused there leaves
    // none behind.
    if (!make_folders(folder)) {
      c.why = "the folder \"" + folder + "\" cannot be made";
      return c;
    }
    c.madeFolder = true;
  }
  // The file itself is not created; that is left to the caller.
  c.result = VAL_NEW_FILE_SELECTED;
  return c;
}

}  // namespace cvi
