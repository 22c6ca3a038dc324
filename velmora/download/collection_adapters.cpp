/*
 * Binds the generic index, size, read and delete operations to the static settings of each
 * collection. A macro generates four functions per collection; the first three run a refresh
 * before they forward, so a changed active measurement takes effect at the next call. The
 * refreshes write into the shared settings objects, and the interval stays there until another
 * usable value replaces it. Deletion by collection name goes through a table of the generated
 * functions.
 */
#include "collection_adapters.h"

#include <cmath>
#include <cstring>

#include "commands/cv1_active_measurement.h"
#include "cv1_get_cu_records.h"
#include "data_file.h"
#include "index_download.h"

namespace {

// Fills the macro's refresh slot for collections that don't take their interval from the active
// measurement.
void no_refresh() {}

}  // namespace

void update_tvs_settings(void) {
  // 0 stands for "no value" here, both for an unknown measurement and for an interval that isn't
  // set.
  double interval = ActiveDefName.known ? ActiveDefName.harmonicsInterval : 0;
  if (interval != 0) reconstruct_settings_of(kCollectionTVS)->record_interval = interval;
}

void update_tn_settings(void) {
  double frequency = ActiveDefName.known ? ActiveDefName.samplingFrequency : 0;
  // The interval is the time between two samples, for example 1 / 6400 = 0.00015625 s. The test
  // also keeps a frequency of 0 out of the division.
  if (frequency > 0) reconstruct_settings_of(kCollectionTN)->record_interval = 1.0 / frequency;
}

void update_tl_settings(void) {
  // The fraction is dropped before the test: 600 and 0.2 pass (0.2 becomes 0), while 605 and 2.5
  // leave the old interval in place.
  double interval = ActiveDefName.known ? ActiveDefName.freeInterval : 0;
  // Only whole tens of seconds (and parts of a second) are TL intervals.
  if (interval != 0 && static_cast<long long>(std::trunc(interval)) % 10 == 0)
    reconstruct_settings_of(kCollectionTL)->record_interval = interval;
}

void update_rnd_settings(void) {
  double interval = ActiveDefName.known ? ActiveDefName.signallingInterval : 0;
  if (interval != 0) reconstruct_settings_of(kCollectionRND)->record_interval = interval;
}

void update_mw_settings(void) {
  double interval = ActiveDefName.known ? ActiveDefName.meanInterval : 0;
  // retrieve_appendix compares the interval of the MW settings it is given with 0.19 to decide
  // whether names are masked, so this value affects more than timing.
  if (interval != 0) reconstruct_settings_of(kCollectionMW)->record_interval = interval;
}

// The header undefines its one-parameter macro of this name, which allows this definition with
// three. The delete function is the one that runs no refresh.
#define COLLECTION_ADAPTERS(tag, kind, refresh)                                                \
  int get_##tag##_index_records(const char *shortName, FILE **file) {                        \
    refresh();                                                                                 \
    return capability_get_index_records(shortName, file, reconstruct_settings_of(kind));       \
  }                                                                                            \
  int get_##tag##_data_file_length(const char *shortName) {                                    \
    refresh();                                                                                 \
    return capability_get_data_file_length(shortName, reconstruct_settings_of(kind));          \
  }                                                                                            \
  int get_##tag##_data_records(char *destination, int position, int count) {                   \
    refresh();                                                                                 \
    return capability_get_data_records(destination, position, count, reconstruct_settings_of(kind)); \
  }                                                                                            \
  void capability_delete_##tag##_reconstructed_files(const char *shortName) {                 \
    capability_delete_reconstructed_files(shortName, reconstruct_settings_of(kind));           \
  }
// Tag and kind must belong together: a wrong pair still compiles but serves one collection with
// another's settings.
COLLECTION_ADAPTERS(en, kCollectionEN, no_refresh)
COLLECTION_ADAPTERS(td, kCollectionTD, no_refresh)
COLLECTION_ADAPTERS(tl, kCollectionTL, update_tl_settings)
COLLECTION_ADAPTERS(tsh, kCollectionTSH, no_refresh)
COLLECTION_ADAPTERS(tvs, kCollectionTVS, update_tvs_settings)
COLLECTION_ADAPTERS(mw, kCollectionMW, update_mw_settings)
COLLECTION_ADAPTERS(trg, kCollectionTRG, no_refresh)
COLLECTION_ADAPTERS(tn, kCollectionTN, update_tn_settings)
COLLECTION_ADAPTERS(rnd, kCollectionRND, update_rnd_settings)
#undef COLLECTION_ADAPTERS

void capability_delete_collection_files(const char *collection, const char *shortName) {
  // Names must match exactly, and an unknown one deletes nothing. A new collection needs a row
  // here as well as a macro line above.
  static const struct {
    const char *name;
    void (*remove)(const char *);
  } kDeleters[] = {
      {"EN", capability_delete_en_reconstructed_files},   {"TD", capability_delete_td_reconstructed_files},
      {"TL", capability_delete_tl_reconstructed_files},   {"TSH", capability_delete_tsh_reconstructed_files},
      {"TVS", capability_delete_tvs_reconstructed_files}, {"MW", capability_delete_mw_reconstructed_files},
      {"TRG", capability_delete_trg_reconstructed_files}, {"TN", capability_delete_tn_reconstructed_files},
      {"RND", capability_delete_rnd_reconstructed_files},
  };
  for (const auto &d : kDeleters)
    if (std::strcmp(d.name, collection) == 0) d.remove(shortName);
  // CUT's own files are the trigger events'.
  if (std::strcmp(collection, "CUT") == 0) capability_delete_cu_reconstructed_files(shortName);
}
