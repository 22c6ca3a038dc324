// The panel audit: every panel of a panel file as the run-time loads it,
// checked for what keeps a person from using it on a screen of a given size
// (a control outside its panel or out of reach, two visible controls over
// each other, a text cut off, a label under the title bar or over another
// control or label, a caption bar with no caption), one line per fault.
#pragma once

#include <string>
#include <vector>

struct AuditScreen {
  int width = 1024, height = 768;
};

// Gives a loaded panel the texts the program gives it (file name without
// folder, the panel's constant name, its handle); false where it has none.
// Where the program builds the panel itself from the resource, the routine
// puts the panel it built in *handle, and that one is checked.
using PanelCaptioner = bool (*)(const std::string &file, const std::string &panel, int *handle);
// Closes a panel the captioner built once it is checked, as the program's
// owner of it would, freeing what the build attached to it.
using PanelCloser = void (*)(int handle);

// Loads every panel of the file (its child panels with it), captions each
// through the captioner when one is given, and returns its faults; *panels
// counts the panels checked. Callbacks the file names are stood in for, so
// the file loads without the program; a panel the captioner built goes
// through the closer (without one it is discarded).
std::vector<std::string> audit_panel_file(const std::string &path, const AuditScreen &screen, int *panels,
                                          PanelCaptioner captioner = nullptr, PanelCloser closer = nullptr);
// Where the audit also draws each panel it checks as a person would see it
// ("FILE-PANEL.png"), for a reader of its faults; empty: nowhere.
void audit_keep_pictures(const std::string &folder);
