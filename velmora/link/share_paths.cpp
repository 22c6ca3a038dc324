/*
 * Turns a recorder path into a local one. The host or drive in front is looked up in the program
 * ini, the folder found there replaces it, and backslashes become slashes. A path with neither
 * prefix skips the lookup and is just converted. A failed call leaves the output buffer untouched.
 */
#include "share_paths.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/vlm695.h"

// The folder the program ini maps to key, or "" when none.
static std::string share_folder(const std::string &key) {
  char folder[kIniValueMax + 1] = "";
  ReadAppIniFile("Shares", key.c_str(), folder, "", 0);
  return folder;
}

int SharePath_Resolve(const char *path, char *out, int size) {
  if (!path || !out || size <= 0) return -1;
  std::string text(path), folder, rest;
  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
    size_t end = text.find('\\', 2);
    std::string host = text.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    if (host.empty()) return -1;
    folder = share_folder(host);
    if (folder.empty()) return -1;
    rest = end == std::string::npos ? "" : text.substr(end + 1);
  } else if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
    folder = share_folder(text.substr(0, 2));
    if (folder.empty()) return -1;
    rest = text.substr(2);
    while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
  } else {
    rest = text;
  }
  std::string local = folder;
  if (!folder.empty() && !rest.empty() && folder.back() != '/' && folder.back() != '\\') local += '/';
  local += rest;
  for (char &c : local)
    if (c == '\\') c = '/';
  // The terminating zero needs a place too: with size 10 the path may have at most 9 characters.
  if (static_cast<int>(local.size()) >= size) return -1;
  std::memcpy(out, local.c_str(), local.size() + 1);
  return 0;
}
