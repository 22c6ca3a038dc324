// The event terms of a first-generation recorder's alarm output: "ALARM.TXT"
// keeps them as "101C67108865" (event code, channel mask; decimal), the
// dialogs show them as "0x65:0x04000001".
#pragma once

enum { kAlarmOutputStringMax = 500 };  // characters of either form, NUL not counted

// Direction 1: file form to display form; 0: display form to file form. The
// text (room for kAlarmOutputStringMax + 1) is trimmed and replaced in place
// by its terms in the other form, single blanks between them; a word that
// does not read as a term is dropped, and terms that would not fit whole are
// left off. An empty text stays as it is. Returns 0.
int ConvertOutputString(char *text, int direction);
