// A measurement file that does not hold what it promises (its index, its
// appendix, its consumer's needs): the user is told which file and what is
// wrong, in the run-time log and in a popup titled "Data file". The reader
// then goes on with what the file does hold, or refuses it.
#pragma once

#include <string>

void FileDamage_Tell(const char *path, const std::string &what);
