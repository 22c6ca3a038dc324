// Writing the export's text files as the program's text mode writes them:
// every line feed becomes a carriage return and a line feed on disk.
#pragma once

#include <string>

// Replaces the file; false (and errno set) when it cannot be created or written.
bool ExportText_WriteCrLf(const std::string &path, const std::string &text);
// The export temp folder's file: "TempPath" of section "EXPORT" and the name.
std::string ExportText_TempFile(const char *name);
// File name and extension of a path (after its last "/" or "\").
std::string ExportText_FileName(const char *path);
