/*
 * Holds one static settings record per collection kind and hands out either that record or a copy
 * of it. Lookups by kind go through reconstruct_settings_of, which range-checks the kind and binds
 * the offset tables on first use; the per-collection getters then copy the record into the
 * caller's destination. The row and record size functions derive a record's length from the entity
 * table, and a small parser reads decimal numbers.
 */
#include "reconstruct_settings.h"

#include <cctype>

namespace {

EntityOffsetTable offsets[kCollectionKinds];

// Header at 0 (55 bytes), the appendix from 55, group footers of 4 bytes;
// the appendix check fills the run-time fields.
#define SETTINGS(name, index, window, recordLength, timeLength, table, count, timeLine, interval)               \
  {name,  index, window, 0, 55, 55, 0, 0, 0, recordLength, 4, timeLength, table, count, nullptr, timeLine, \
   interval}

// The order must follow CollectionKind, because the kind is used directly as the index. CUT has
// its run-time fields preset: its records start at 272, which is 55 header bytes plus 217 appendix
// bytes.
ReconstructSettings g_settings[kCollectionKinds] = {
    SETTINGS("EN", "xen", "yen", 0, 8, entities_EN, 78, 1, 600),
    SETTINGS("TD", "xtd", "ytd", 0, 8, entities_TD, 189, 1, 86400),
    SETTINGS("TL", "xtl", "ytl", 0, 8, entities_TL, 208, 1, 600),
    SETTINGS("TSH", "xts", "yts", 0, 8, entities_TSH, 228, 1, 600),
    // The trigger events have no entity table: their files are built whole.
    {"CUT", "xci", "xct", 0, 55, 55, 217, 272, 5, 35, 4, 0, nullptr, 0, nullptr, 0, 0},
    SETTINGS("TVS", "xtv", "ytv", 0, 8, entities_TVS, 104, 1, 3),
    SETTINGS("MW", "xmw", "ymw", 0, 8, entities_MW, 61, 1, 3),
    SETTINGS("TRG", "xtr", "ytr", 40, 8, entities_TRG, 8, 1, 9.765625e-05),
    SETTINGS("TN", "xtn", "ytn", 24, 8, entities_TN, 4, 1, 2e-06),
    SETTINGS("RND", "xrn", "yrn", 0, 8, entities_RND, 15, 1, 3),
};
#undef SETTINGS

bool tables_bound = false;

void bind_offset_tables() {
  if (tables_bound) return;
  // CUT has no entity table, so its offset_table stays null.
  for (int k = 0; k < kCollectionKinds; k++)
    if (g_settings[k].entity_table) g_settings[k].offset_table = &offsets[k];
  tables_bound = true;
}

ReconstructSettings shared_copy;

// The copy is shallow: it shares the entity and offset tables with the static record, while its
// plain fields are a snapshot. The kind must be in range, since the lookup result is dereferenced
// unchecked.
ReconstructSettings *copy_of(int kind, ReconstructSettings *destination) {
  *destination = *reconstruct_settings_of(kind);
  return destination;
}

int type_width(std::uint32_t code) {
  static const int widths[] = {1, 1, 2, 2, 4, 4, 4, 8};
  // A code above 7 gives width 0, so its values add no bytes of their own.
  return code < 8 ? widths[code] : 0;
}

}  // namespace

ReconstructSettings *reconstruct_settings_of(int kind) {
  if (kind < 0 || kind >= kCollectionKinds) return nullptr;
  bind_offset_tables();
  return &g_settings[kind];
}

int entity_row_bytes(const EntityTableRow &row) {
  // Example: 3 values of type code 6 with a class sum, a time stamp and a status give 4 values of
  // 4 + 4 bytes, plus 4 for the status, 36 in all. The time stamp is counted per value, the status
  // once per row.
  int values = (row.flags & ENT_CLASS_SINGLE) ? 1 : row.value_count;
  if (row.flags & ENT_CLASS_SUM) values++;
  int width = type_width(row.type_code);
  if (row.flags & ENT_TIMESTAMP) width += 4;
  if (row.flags & ENT_TIMESTAMP_FRACTION) width += 8;
  return values * width + ((row.flags & ENT_STATUS) ? 4 : 0);
}

int entity_table_record_bytes(const ReconstructSettings *settings) {
  // With no entities the result is just the time stamp length, so for CUT it is 0 and not the
  // preset record_length of 35.
  int sum = settings->record_time_length;
  for (int i = 0; i < settings->entity_count; i++) sum += entity_row_bytes(settings->entity_table[i]);
  return sum;
}

int get_reconstruct_settings(int kind, ReconstructSettings **settings) {
  // Indexed by kind, so the order must match CollectionKind.
  static ReconstructSettings *(*const families[kCollectionKinds])(ReconstructSettings *) = {
      get_en_reconstruct_settings,  get_td_reconstruct_settings, get_tl_reconstruct_settings,
      get_tsh_reconstruct_settings, get_cut_reconstruct_settings, get_tvs_reconstruct_settings,
      get_mw_reconstruct_settings,  get_trg_reconstruct_settings, get_tn_reconstruct_settings,
      get_rnd_reconstruct_settings};
  if (kind < 0 || kind >= kCollectionKinds) {
    if (settings) *settings = nullptr;
    return 0;
  }
  ReconstructSettings *copy = families[kind](&shared_copy);
  if (settings) *settings = copy;
  return 1;
}

ReconstructSettings *get_en_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionEN, d); }
ReconstructSettings *get_td_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionTD, d); }
ReconstructSettings *get_tl_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionTL, d); }
ReconstructSettings *get_tsh_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionTSH, d); }
ReconstructSettings *get_cut_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionCUT, d); }
ReconstructSettings *get_tvs_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionTVS, d); }
ReconstructSettings *get_mw_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionMW, d); }
ReconstructSettings *get_trg_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionTRG, d); }
ReconstructSettings *get_tn_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionTN, d); }
ReconstructSettings *get_rnd_reconstruct_settings(ReconstructSettings *d) { return copy_of(kCollectionRND, d); }

int string_to_dword(const char *text, std::uint32_t *value) {
  // The cast is needed because isdigit is undefined for negative char values.
  if (!text || !std::isdigit(static_cast<unsigned char>(*text))) return 0;
  std::uint32_t v = 0;
  // Parsing stops at the first non-digit, so "12ab" gives 12; "4294967296" wraps to 0.
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) v = v * 10u + static_cast<std::uint32_t>(*text - '0');
  *value = v;
  return 1;
}
