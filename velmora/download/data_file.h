// The emulated data file of a collection, rebuilt record group by record
// group from the recorder while the legacy code reads it.
#pragma once

#include "reconstruct_settings.h"

// The length in bytes of the rebuilt data file of the short name.
int capability_get_data_file_length(const char *shortName, ReconstructSettings *settings);
// Exactly count bytes of the rebuilt file from position into destination; 1
// when done.
int capability_get_data_records(char *destination, int position, int count, ReconstructSettings *settings);
// Removes the collection's index and window files of the short name.
void capability_delete_reconstructed_files(const char *shortName, const ReconstructSettings *settings);
