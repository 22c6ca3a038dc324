/*
 * Turns a text into its on-disk form in memory and writes it in binary mode, so the line ends are
 * the same on every platform. The path helpers accept both slash styles.
 */
#include "export_text_file.h"

#include <cstdio>

#include "shell/vlm695.h"

bool ExportText_WriteCrLf(const std::string &path, const std::string &text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only then.
  return std::fclose(file) == 0 && written;
}

std::string ExportText_TempFile(const char *name) {
  char folder[kIniValueMax + 1] = "";
  ReadAppIniFile("EXPORT", "TempPath", folder, "", 0);
  std::string path = folder;
  // An empty folder gets no separator, which would otherwise point to the root; the bare name is
  // then relative to the working directory.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

std::string ExportText_FileName(const char *path) {
  std::string text = path ? path : "";
  size_t slash = text.find_last_of("/\\");
  return slash == std::string::npos ? text : text.substr(slash + 1);
}
