// What the PC rebuilds of each recorded collection of a second-generation
// recorder: the names of its temporary files, the layout of its emulated
// data file (header, appendix, record groups), its entity table and its
// nominal record interval. One static record per collection; the appendix
// check completes it at run time.
#pragma once

#include <cstdint>

#include "translator/def_entity_tables.h"

// The rows of an entity table are the translator's: the recorder stores what
// the translated definition asked for, in the same order.
typedef DefEntity EntityTableRow;

// Entity kinds and layout bits of EntityTableRow::flags.
enum {
  ENT_FIXED = 0x01,
  ENT_TIMESTAMP = 0x02,
  ENT_TIMESTAMP_FRACTION = 0x04,
  ENT_CLASSIFIER = 0x08,
  ENT_CLASS_SUM = 0x10,
  ENT_CLASS_SINGLE = 0x20,
  ENT_STATUS = 0x40,
};

enum CollectionKind {
  kCollectionEN = 0,
  kCollectionTD,
  kCollectionTL,
  kCollectionTSH,
  kCollectionCUT,
  kCollectionTVS,
  kCollectionMW,
  kCollectionTRG,
  kCollectionTN,
  kCollectionRND,
  kCollectionKinds
};

// Filled once by the group builder of the data rebuild.
struct EntityOffsetTable {
  std::int32_t built;
  std::int32_t *offsets;
};

struct ReconstructSettings {
  const char *collection;
  const char *index_ext;
  const char *window_ext;
  std::int32_t header_start;
  std::int32_t header_length;
  std::int32_t appendix_start;
  std::int32_t appendix_length;      // run time: the appendix text with its leading CR LF
  std::int32_t records_start;        // run time
  std::int32_t group_header_length;  // run time
  std::int32_t record_length;        // run time (preset for TRG, TN, CUT)
  std::int32_t group_footer_length;
  std::int32_t record_time_length;
  const EntityTableRow *entity_table;
  std::int32_t entity_count;
  EntityOffsetTable *offset_table;
  std::uint32_t time_line_entity;
  double record_interval;
};

// The bytes one entity row takes in a record.
int entity_row_bytes(const EntityTableRow &row);
// The record bytes of an entity table plus the time stamp.
int entity_table_record_bytes(const ReconstructSettings *settings);

// 1 and a pointer to one shared copy of that collection's settings (valid
// until the next call); 0 and null for a kind outside 0-9.
int get_reconstruct_settings(int kind, ReconstructSettings **settings);

// The static records of the collections, each through its own family.
ReconstructSettings *get_en_reconstruct_settings(ReconstructSettings *destination);
ReconstructSettings *get_td_reconstruct_settings(ReconstructSettings *destination);
ReconstructSettings *get_tl_reconstruct_settings(ReconstructSettings *destination);
ReconstructSettings *get_tsh_reconstruct_settings(ReconstructSettings *destination);
ReconstructSettings *get_cut_reconstruct_settings(ReconstructSettings *destination);
ReconstructSettings *get_tvs_reconstruct_settings(ReconstructSettings *destination);
ReconstructSettings *get_mw_reconstruct_settings(ReconstructSettings *destination);
ReconstructSettings *get_trg_reconstruct_settings(ReconstructSettings *destination);
ReconstructSettings *get_tn_reconstruct_settings(ReconstructSettings *destination);
ReconstructSettings *get_rnd_reconstruct_settings(ReconstructSettings *destination);

// The static record itself (the adapters and the tests work on it).
ReconstructSettings *reconstruct_settings_of(int kind);

// Leading decimal digits as an unsigned 32-bit value (wrapping); 0 and the
// value untouched when the text does not begin with a digit.
int string_to_dword(const char *text, std::uint32_t *value);
