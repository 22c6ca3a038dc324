// A measurement file that does not hold what it promises (its index, its
// appendix, its consumer's needs): the user is told which file and what is
// wrong, in the run-time log and in a popup titled "Data file". The reader
// then goes on with what the file does hold, or refuses it.
#pragma once

#include <string>

void FileDamage_Tell(const char *path, const std::string &what);
// The same for the current measurement's data file of a file-type kind.
void FileDamage_TellOfKind(int kind, const std::string &what);
// What a loaded variable of the loader's size holds, for those messages:
// "holds 2 bytes a record", or for a header value (negative size) "is one
// header value of 4 bytes".
std::string FileDamage_Holds(int size);
