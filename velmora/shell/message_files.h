// Paths of the installed message files ("message" below the program folder).
#pragma once

void MessageFilePath(const char *fileName, char *path);
