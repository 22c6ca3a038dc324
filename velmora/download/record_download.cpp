#include "record_download.h"

#include "collection_adapters.h"
#include "commands/cv1_active_measurement.h"
#include "commands/online_stream.h"
#include "cv1_get_cu_records.h"
#include "cv1_get_events.h"
#include "index_cache.h"
#include "listing_hold.h"
#include "link/cv2_exchange.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "online_stream_files.h"
#include "record_data_download.h"
#include "record_group_frame.h"
#include "reconstruct_settings.h"

namespace {

// An index file as the collection lists it, or as listed before in a
// transfer's hold.
template <int (*Index)(const char *, FILE **), CollectionKind Collection>
int open_index(const char *baseName, FILE **file, const char *) {
  return listing_open_index(baseName, reconstruct_settings_of(Collection)->index_ext, Index, file);
}

int open_cut_data(const char *baseName, FILE **file, const char *) { return get_cu_data_records(baseName, file); }

#define KIND_PAIR(indexKind, tag, collection)                                                          \
  {indexKind, {open_index<get_##tag##_index_records, collection>, nullptr, nullptr, nullptr, nullptr}}, \
  {indexKind + 1, {nullptr, nullptr, nullptr, get_##tag##_data_file_length, get_##tag##_data_records}}

// Index kind and data kind of each collection (CUT's, 29 and 30, come with
// the trigger events).
const struct {
  int kind;
  EmulKindOps ops;
} kCollectionFileKinds[] = {
    KIND_PAIR(19, en, kCollectionEN),   KIND_PAIR(21, td, kCollectionTD),   KIND_PAIR(23, tl, kCollectionTL),
    KIND_PAIR(25, tsh, kCollectionTSH), KIND_PAIR(27, tvs, kCollectionTVS), KIND_PAIR(31, mw, kCollectionMW),
    KIND_PAIR(33, trg, kCollectionTRG), KIND_PAIR(35, rnd, kCollectionRND), KIND_PAIR(37, tn, kCollectionTN),
};
#undef KIND_PAIR

int open_online_events(const char *, FILE **file, const char *mode) { return cv1_open_online_events_file(file, mode); }

// The trigger events (CUT, built whole at the index open), the online event
// list and the closes of the online streams, which give their capabilities
// back to the recorder.
const struct {
  int kind;
  EmulKindOps ops;
} kEventFileKinds[] = {
    {29, {open_index<get_cu_index_records, kCollectionCUT>, nullptr, nullptr, nullptr, nullptr}},
    {30, {open_cut_data, nullptr, nullptr, nullptr, nullptr}},
    {11, {open_online_events, nullptr, nullptr, nullptr, nullptr}},
    {kOnlineOscKind, {nullptr, cv1_close_rto_file, nullptr, nullptr, nullptr}},
    {kOnlineTransientKind, {nullptr, cv1_close_rtn_file, nullptr, nullptr, nullptr}},
};

const LegacyCommandRow kEventCommands[] = {
    {"GETEVENTS", cv1_get_events},
    {"GETEVENTMSG", cv1_get_event_msg},
};

}  // namespace

void RecordDownload_Bind(void) {
  for (const auto &row : kCollectionFileKinds) MailboxEmulation_SetKindOps(row.kind, row.ops);
  Cv1AlClean_SetDeleter(capability_delete_collection_files);
  for (const auto &row : kEventFileKinds) MailboxEmulation_SetKindOps(row.kind, row.ops);
  MailboxEmulation_SetStreamPass(kOnlineOscKind, cv1_online_stream_pass);
  MailboxEmulation_SetStreamPass(kOnlineTransientKind, cv1_online_stream_pass);
  for (const auto &row : kEventCommands) LegacyDispatch_Bind(row.word, row.handler);
}

void RecordDownload_TransferBegin(void) {
  Cv2_HoldSettings();
  index_cache_hold();
  capability_drop_held_reply(&forward_data);
  forward_data.in_transfer = 1;
}

void RecordDownload_ListingBegin(void) { listing_hold(); }
void RecordDownload_ListingEnd(void) { listing_release(); }

void RecordDownload_TransferEnd(void) {
  // A transfer stopped before its last group leaves no request out: its
  // reply is taken now and held for its group.
  capability_check_data_downloaded_in_advance(&forward_data);
  forward_data.in_transfer = 0;
  index_cache_release();
  Cv2_ReleaseSettings();
}
