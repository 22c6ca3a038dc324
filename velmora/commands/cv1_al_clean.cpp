// ALCLEAN: the record download's temporary index files of a measurement go.
#include <cstring>
#include <sstream>
#include <string>

#include "cv1_active_measurement.h"
#include "cv1_frame.h"
#include "link/mailbox_emulation.h"

namespace {

Cv1IndexFileDeleter g_deleter = nullptr;

// The collections in the order their files are deleted.
const char *const kCollections[] = {"CUT", "EN", "MW", "RND", "TD", "TL", "TRG", "TN", "TSH", "TVS"};

void al_clean_temporary_index_files(const char *shortName) {
  if (!g_deleter) return;
  for (const char *collection : kCollections) g_deleter(collection, shortName);
}

}  // namespace

void Cv1AlClean_SetDeleter(Cv1IndexFileDeleter deleter) { g_deleter = deleter; }

int cv1_al_clean(char *text, int *count) {
  if (!text || !count || *count < 0) return 0;
  std::istringstream words(std::string(text, static_cast<size_t>(*count)).c_str());
  std::string word, name;
  if (!(words >> word >> name)) return 0;
  char lower[129];
  std::snprintf(lower, sizeof lower, "%s", name.c_str());
  string_to_lower_case(lower);
  if (char *def = std::strstr(lower, ".def")) *def = '\0';
  while (words >> word)
    if (word == "INDEX_TEMP_FILES") al_clean_temporary_index_files(lower);
  // The mailbox read has emptied the last answer; the caller reads this one.
  cv1_answer("OK");
  return 0;
}
