// The program's temporary files. They live in a folder of the run's own
// below the export settings' "TempPath" (the program folder when that is
// empty), made at the first call and removed with its files at exit, so two
// running copies never share a file and nothing else in TempPath is touched.
#pragma once

#include <cstdio>

// A new empty file "<name>.tmp" opened for binary reading and writing; null
// when the folder or the file cannot be made.
FILE *PQtmpfile(const char *name);
// Removes the run's folder with its files (an exit handler; callable before).
void PQtmpCleanup(void);
// The run's folder, empty before the first PQtmpfile.
const char *PQtmpDirectory(void);
