/*
 * Gives the office tests a folder whose viewer is a shell script, and runs outside programs to
 * read back what was written. The constructor writes a script that appends its argument to
 * viewed.txt, and viewed() polls that same file, so the two must agree on its name. Outside
 * programs go through run(), which hands a command line to the shell; callers pass their document
 * paths through quoted_argument() first. A file that cannot be read and a conversion that fails
 * both come back as an empty string.
 */
#include "office_test_support.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "cvi_bitmap.h"
#include "cvi_settings.h"
#include "office.h"

// The given settings are appended after the [Viewer] section, so they must open with a section
// header of their own or their keys would fall under [Viewer].
OfficeFolder::OfficeFolder(const std::string &settings) {
  Office_Reset();
  Office_SetDecimalSeparator(',');
  const std::string script = dir_.file("viewer.sh");
  write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir_.file("viewed.txt") + "'\n");
  chmod(script.c_str(), 0755);
  cvi_settings_use_text(("[Viewer]\nCommand = " + script + "\n" + settings).c_str());
}

OfficeFolder::~OfficeFolder() {
  // The body runs before dir_ is destroyed, so the folder is still there while the model is reset.
  Office_Reset();
  cvi_settings_reload();
}

std::vector<std::string> OfficeFolder::viewed(size_t count) const {
  // The viewer runs on its own; its record is awaited, however slow the machine.
  std::vector<std::string> lines;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Reads at least once, so a count of 0 returns at once. After 60 seconds it returns what has
  // arrived, and the caller's comparison fails instead of the test hanging.
  do {
    lines.clear();
    std::istringstream in(read_file(dir_.file("viewed.txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < until);
  return lines;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool exists(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::string quoted_argument(const std::string &text) {
  std::string quoted = "'";
  // Inside single quotes the shell has no escape, so a quote closes them, adds an escaped quote
  // and opens them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string run(const std::string &command, int *status) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int s = pclose(pipe);
  // A command ended by a signal has no exit status and reports -1.
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

bool have(const char *program) {
  int status = 0;
  run(std::string("command -v ") + program + " >/dev/null 2>&1", &status);
  return status == 0;
}

// Debian's interpreter, where the packaged openpyxl lives, before any other on the path.
std::string python(void) { return exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

bool have_openpyxl(void) {
  int status = 0;
  run(python() + " -c 'import openpyxl' >/dev/null 2>&1", &status);
  return status == 0;
}

std::string convert(const OfficeFolder &folder, const std::string &document, const std::string &format,
                    const std::string &extension) {
  const std::string out = folder.file("converted");
  int status = 0;
  run("soffice -env:UserInstallation=file://" + folder.file("lo") + " --headless --convert-to " + format +
          " --outdir " + quoted_argument(out) + " " + quoted_argument(document) + " >/dev/null 2>&1",
      &status);
  // /a/b.rtf with the extension txt is looked for as converted/b.txt.
  std::string name = document.substr(document.find_last_of('/') + 1);
  name = name.substr(0, name.find_last_of('.')) + "." + extension;
  return status == 0 && exists(out + "/" + name) ? out + "/" + name : "";
}

std::string openpyxl_cells(const std::string &xlsx) {
  const std::string script =
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "for row in ws.iter_rows():\n"
      "    for c in row:\n"
      "        if c.value is not None: print(c.coordinate, type(c.value).__name__, c.value)\n";
  return run(python() + " -c " + quoted_argument(script) + " " + quoted_argument(xlsx) + " 2>&1");
}

void write_bmp(const std::string &path, int width, int height, unsigned rgb) {
  // The top byte makes the colour opaque: 0x20A020 is stored as 0xFF20A020.
  std::vector<unsigned> pixels(size_t(width) * size_t(height), 0xFF000000u | rgb);
  int bitmap = 0;
  NewBitmapFromPixels(width, height, pixels.data(), &bitmap);
  SaveBitmapToFile(path.c_str(), bitmap);
  DiscardBitmap(bitmap);
}

std::string zip_listing(const std::string &zip) {
  const std::string script = "import sys, zipfile\nprint('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))\n";
  return run(python() + " -c " + quoted_argument(script) + " " + quoted_argument(zip));
}
