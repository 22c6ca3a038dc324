// The language menu (menu 608 of the main menu bar), built from
// "message/language.dat" and the message files that are installed.
#pragma once

int SpracheInitialisieren(void);
void SpracheDeinitialisieren(void);
