// velmora_panel_audit [--screen WIDTHxHEIGHT] [--fixture FOLDER] [--pictures FOLDER] FILE.uir ...:
// checks every panel of the panel files for a screen of that size (1024x768
// unless given) and prints one line per fault; exits 1 when there is one, 2
// on a wrong call. Panels get the texts the program's caption routines give
// them, from the message file of the program folder the tool lies in; with a
// fixture (a type configuration and a definition, panel_captions.cpp names
// the files) also those captioned from the program's state, and the file-type
// panels are checked as their chooser builds them. With a pictures folder
// each panel checked is also drawn there as a PNG file.
#include <cstdio>
#include <cstring>
#include <string>

#include "panel_audit.h"
#include "panel_captions.h"

int main(int argc, char **argv) {
  AuditScreen screen;
  int files = 0, panels = 0;
  size_t faults = 0;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &screen.width, &screen.height) != 2 || screen.width <= 0 || screen.height <= 0) {
        std::fprintf(stderr, "velmora_panel_audit: --screen wants WIDTHxHEIGHT, not \"%s\"\n", argv[i]);
        return 2;
      }
      continue;
    }
    if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
      audit_keep_pictures(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], "--fixture") == 0 && i + 1 < argc) {
      if (!set_caption_fixture(argv[++i])) {
        std::fprintf(stderr, "velmora_panel_audit: the fixture in \"%s\" cannot be read\n", argv[i]);
        return 2;
      }
      continue;
    }
    files++;
    for (const std::string &f : audit_panel_file(argv[i], screen, &panels, caption_panel, close_captioned_panel)) {
      std::printf("%s\n", f.c_str());
      faults++;
    }
  }
  if (!files) {
    std::fprintf(stderr, "usage: velmora_panel_audit [--screen WIDTHxHEIGHT] [--fixture FOLDER] [--pictures FOLDER] FILE.uir ...\n");
    return 2;
  }
  std::printf("%zu fault(s) in %d panel(s) of %d file(s) at %d x %d\n", faults, panels, files, screen.width, screen.height);
  return faults ? 1 : 0;
}
