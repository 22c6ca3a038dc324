// The program's caption routines a tool can run on a panel, so the audit
// checks a panel with the texts the program gives it.
#pragma once

#include <string>

// The folder of the fixture the routines that caption from the program's
// state read (panel_captions.cpp names its files); false when it cannot be
// read whole.
bool set_caption_fixture(const std::string &folder);

// Runs the caption routine of that panel of that file, if it has one a tool
// can call; returns whether it ran. A panel the program builds itself from
// its resource (the file-type choosers) comes back in *handle in place of
// the one loaded.
bool caption_panel(const std::string &file, const std::string &panel, int *handle);
// Closes a panel caption_panel gave back once it is checked: a chooser it
// built is closed as its owner in the program closes it (freeing its
// records); any other is discarded.
void close_captioned_panel(int handle);
