// The index and window records of the collections a transfer reads, kept in
// memory while it runs: every read of a data file looks its group up there
// instead of reading both files from their start again. Outside a transfer,
// or once any index or window file is written again, the files are read.
#pragma once

#include <vector>

#include "index_files.h"
#include "reconstruct_settings.h"

struct CollectionIndex {
  std::vector<IndexRecord> index;         // whole records after the header, in file order
  std::vector<GroupWindowRecord> window;  // likewise
};

// Holds nest; the transfer holds while it copies.
void index_cache_hold(void);
void index_cache_release(void);
// Every writer of an index or window file calls this: what was kept is read
// again before its next use.
void index_cache_forget(void);

// The collection's records: kept ones while held, else read now. False when
// the index file cannot be opened.
bool index_cache_collection(const ReconstructSettings *settings, const CollectionIndex **records);
