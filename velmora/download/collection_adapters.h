// The entry points of each collection: the file emulation opens, sizes and
// reads a collection's index and data files through them, ALCLEAN deletes
// its temporary files through them. Each forwards to the generic operation
// with its collection's static settings; TVS, TN, TL, RND and MW first take
// their record interval from the active measurement.
#pragma once

#include <cstdio>

#include "reconstruct_settings.h"

#define COLLECTION_ADAPTERS(tag)                                                   \
  int get_##tag##_index_records(const char *shortName, FILE **file);              \
  int get_##tag##_data_file_length(const char *shortName);                         \
  int get_##tag##_data_records(char *destination, int position, int count);       \
  void capability_delete_##tag##_reconstructed_files(const char *shortName)
COLLECTION_ADAPTERS(en);
COLLECTION_ADAPTERS(td);
COLLECTION_ADAPTERS(tl);
COLLECTION_ADAPTERS(tsh);
COLLECTION_ADAPTERS(tvs);
COLLECTION_ADAPTERS(mw);
COLLECTION_ADAPTERS(trg);
COLLECTION_ADAPTERS(tn);
COLLECTION_ADAPTERS(rnd);
#undef COLLECTION_ADAPTERS

// The interval refreshes from the active measurement (a value of 0, or no
// measurement, keeps the interval).
void update_tvs_settings(void);
void update_tn_settings(void);
void update_tl_settings(void);
void update_rnd_settings(void);
void update_mw_settings(void);

// Deletes one collection's temporary files of a short name (ALCLEAN's deleter).
void capability_delete_collection_files(const char *collection, const char *shortName);
