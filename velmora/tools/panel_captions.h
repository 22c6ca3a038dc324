// The program's caption routines that need nothing but the panel, so the
// audit can check a panel with the texts the program gives it.
#pragma once

#include <string>

// Runs the caption routine of that panel of that file, if it has one a tool
// can call; returns whether it ran.
bool caption_panel(const std::string &file, const std::string &panel, int handle);
