// What the office tests share: a folder, a viewer command that records the
// documents it is given, and the outside readers the written files are
// checked with (LibreOffice headless with a profile of its own, Python's
// openpyxl, unzip, pdfimages).
#pragma once

#include <string>
#include <vector>

#include "temp_dir.h"

class OfficeFolder {
 public:
  // Resets the model and installs the recording viewer (and further platform settings).
  explicit OfficeFolder(const std::string &settings = "");
  ~OfficeFolder();  // the platform settings file again
  std::string file(const std::string &name) const { return dir_.file(name); }
  const std::string &path() const { return dir_.path(); }
  // The paths the viewer was started with so far, once `count` have arrived.
  std::vector<std::string> viewed(size_t count) const;

 private:
  TempDir dir_;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
bool exists(const std::string &path);
std::string quoted_argument(const std::string &text);
// The command's standard output; *status its exit status.
std::string run(const std::string &command, int *status = nullptr);
bool have(const char *program);
bool have_openpyxl(void);
std::string python(void);  // the interpreter that has openpyxl
// LibreOffice converts the document into `folder` ("txt:Text", "pdf", "csv", "html"); the result's path or "".
std::string convert(const OfficeFolder &folder, const std::string &document, const std::string &format,
                    const std::string &extension);
// openpyxl's reading of the first sheet: one line per cell "A1 str a", "B1 float 12.5"...
std::string openpyxl_cells(const std::string &xlsx);
// A 24-bit BMP written by the UI layer, one colour.
void write_bmp(const std::string &path, int width, int height, unsigned rgb);
// Names in the zip archive.
std::string zip_listing(const std::string &zip);
