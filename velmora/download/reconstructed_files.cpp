/*
 * Deletes a collection's index and window files, picked by the extensions in its settings.
 */
#include "data_file.h"
#include "index_files.h"

void capability_delete_reconstructed_files(const char *shortName, const ReconstructSettings *settings) {
  delete_index_file(shortName, settings->index_ext);
  delete_index_file(shortName, settings->window_ext);
}
