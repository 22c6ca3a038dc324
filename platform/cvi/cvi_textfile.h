// Text-mode files as the program knows them: "\n" is written as CR LF and
// CR LF reads back as "\n"; every other byte (Windows-1252 texts) passes
// unchanged. A mode with 'b' opens the file as it is.
#pragma once

#include <cstdio>

FILE *cvi_fopen_text(const char *path, const char *mode);
