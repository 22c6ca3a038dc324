// Until the group rebuild is part of the program, a data file is empty and
// every read of it fails, so the legacy readers stop at its start.
#include "data_file.h"

int capability_get_data_file_length(const char *, ReconstructSettings *) { return 0; }

int capability_get_data_records(char *, int, int, ReconstructSettings *) { return 0; }
