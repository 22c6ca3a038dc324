#include "record_download.h"

#include "collection_adapters.h"
#include "cv1_active_measurement.h"
#include "mailbox_emulation.h"

namespace {

template <int (*Index)(const char *, FILE **)>
int open_index(const char *baseName, FILE **file, const char *) {
  return Index(baseName, file);
}

#define KIND_PAIR(indexKind, tag)                                                                       \
  {indexKind, {open_index<get_##tag##_index_records>, nullptr, nullptr, nullptr, nullptr}},           \
  {indexKind + 1, {nullptr, nullptr, nullptr, get_##tag##_data_file_length, get_##tag##_data_records}}

// Index kind and data kind of each collection (CUT's, 29 and 30, come with
// the trigger events).
const struct {
  int kind;
  EmulKindOps ops;
} kCollectionFileKinds[] = {
    KIND_PAIR(19, en), KIND_PAIR(21, td), KIND_PAIR(23, tl),  KIND_PAIR(25, tsh), KIND_PAIR(27, tvs),
    KIND_PAIR(31, mw), KIND_PAIR(33, trg), KIND_PAIR(35, rnd), KIND_PAIR(37, tn),
};
#undef KIND_PAIR

}  // namespace

void RecordDownload_Bind(void) {
  for (const auto &row : kCollectionFileKinds) MailboxEmulation_SetKindOps(row.kind, row.ops);
  Cv1AlClean_SetDeleter(capability_delete_collection_files);
}
