/*
 * Turns tables of DefRow entries into capability elements and into log lines describing the stored
 * entries. A collection is begun, given a parent by def_collection_command or
 * def_collection_action, filled block by block and closed. Two counters run separately: entity
 * numbers the stored entries and next_id the capabilities. The sources array links them, as a
 * source row leaves its id there for later statistics. A failed row sets c->failed, which stops
 * the rows after it.
 */
#include "def_collection.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "link/link_logs.h"
#include "xml/xml_utils.h"

// The row and sync lines go through this pointer, so their destination can be exchanged.
DefRowLog g_def_row_log = coll_log;

const char *def_ent_type_text(DefEntType type) {
  switch (type) {
    case kEntByte: return "ENT_BYTE";
    case kEntUshort: return "ENT_USHORT";
    case kEntUlong: return "ENT_ULONG";
    case kEntFloat: return "ENT_FLOAT";
  }
  return "ENT_FLOAT";
}

// Copies the bits instead of converting the value: 1.0 gives 0x3F800000. memcpy avoids the
// aliasing trouble of a pointer cast.
int def_float_pattern(double value) {
  const float f = static_cast<float>(value);
  int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

bool def_class_count_ok(const char *tag, const char *key, int value, int required) {
  if (value == required) return true;
  std::fprintf(stderr, "Definition translation: %s %d is not %d, the %s file cannot be stored\n", key, value, required,
               tag);
  return false;
}

// NaN fails both comparisons and is refused too.
bool def_alpha_ok(const char *tag, double alpha) {
  if (alpha >= 1.0 && alpha <= 2.0) return true;
  std::fprintf(stderr, "Definition translation: Alpha %g is outside 1 to 2, the %s file cannot be stored\n", alpha, tag);
  return false;
}

// Rounds up to whole tens of seconds; adding 0.999 instead of 1 keeps exact tens: 900 gives
// floor(90.999) = 90, so 900, and 901 gives floor(91.099) = 91, so 910.
double def_free_interval(double seconds) {
  const double tens = std::floor(seconds / 10 + 0.999);
  // Written as a negation so that NaN, like zero and negative input, ends at 10 s.
  if (!(tens >= 1)) return 10;
  // The cap is the largest multiple of ten that fits in 32 signed bits.
  return tens > 214748364 ? 2147483640.0 : tens * 10;
}

void def_collection_begin(DefCollection *c, const char *tag, const ic_table *table) {
  c->tag = tag;
  c->entity = 1;
  c->next_id = 0;
  c->table = table;
  // A negative group index means the table has no such group. P2 and L2 then both fall back to the
  // currents, so "system 2" rows that are made anyway record currents.
  c->system2 = table->groups[kGroupUpn2] >= 0;
  const int p1 = table->groups[kGroupUpn1], l1 = table->groups[kGroupUll1];
  const int p2 = c->system2 ? table->groups[kGroupUpn2] : table->groups[kGroupCurrents];
  const int l2 = c->system2 ? table->groups[kGroupUll2] : table->groups[kGroupCurrents];
  c->base[kBaseNone] = 0;
  c->base[kBaseP1] = p1;
  c->base[kBaseL1] = l1;
  c->base[kBaseS1] = table->line_to_line ? l1 : p1;
  c->base[kBaseP2] = p2;
  c->base[kBaseL2] = l2;
  c->base[kBaseS2] = table->line_to_line ? l2 : p2;
  for (int i = 0; i < 8; i++) {
    // The bracket names the partner of the line-to-line voltage, wrapping at the third phase:
    // entry 2 is "U3[1]", entry 4 "U4[5]/I1" and entry 6 "U6[4]/I3".
    if (i < 3) std::snprintf(c->names[i], sizeof c->names[i], "System 1, U%d[%d]", i + 1, (i + 1) % 3 + 1);
    else if (i == 3) std::snprintf(c->names[i], sizeof c->names[i], "System 1, Un");
    else if (i < 7) std::snprintf(c->names[i], sizeof c->names[i], "System 2, U%d[%d]/I%d", i, (i - 3) % 3 + 4, i - 3);
    else std::snprintf(c->names[i], sizeof c->names[i], "System 2, Un/In");
  }
}

// Sets failed afresh, as def_collection_action does, so it has to run before any step whose
// failure must count.
bool def_collection_command(DefCollection *c, kxp_form_node *node, const char *description) {
  int at = node ? kxp_util_add_command(node, "request_capability", description) : 0;
  c->parent = at > 0 ? node->children[at - 1] : nullptr;
  c->own_command = true;
  c->failed = c->parent == nullptr;
  return !c->failed;
}

bool def_collection_action(DefCollection *c, kxp_form_node *action) {
  c->parent = action;
  c->failed = action == nullptr;
  return !c->failed;
}

bool def_collection_describe(DefCollection *c, const char *text) {
  if (!c->failed && kxp_util_add_description(c->parent, text) <= 0) c->failed = true;
  return !c->failed;
}

// records sizes the rows marked kSamplesRecords; size is kept as text for the max_samples of
// stored entry 1.
void def_collection_ring(DefCollection *c, int records, int size) {
  c->records = records;
  std::snprintf(c->max_samples, sizeof c->max_samples, "%d", size);
}

// With interval 1 s, 10 records and position 2, the window is 3 s before and 8 s after the
// trigger. The ring starts as 10 + 1 = 11, covers less than 30 s and becomes 30; the size is 10 +
// 2 = 12.
bool def_collection_capture(DefCollection *c, const DefEventKeys &keys, int limit) {
  const double interval = keys.interval;
  const int records = keys.records;
  c->pretrigger = (1.0 + keys.position) * interval;
  c->posttrigger = (static_cast<double>(records) - keys.position) * interval;
  // The recorder counts the window in 32-bit seconds.
  if (std::fabs(c->pretrigger) >= 2147483648.0 || std::fabs(c->posttrigger) >= 2147483648.0) {
    std::fprintf(stderr, "Definition translation: the %s window (%g s before, %g s after the trigger) is too long\n",
                 c->tag.c_str(), c->pretrigger, c->posttrigger);
    c->failed = true;
    return false;
  }
  // In 64 bits: a definition may hold any count.
  int64_t ring = records + int64_t{records} / 8;
  // Raises a short ring to about 30 s worth of records, rounded to the nearest count.
  if (interval * static_cast<double>(ring) < 30.0) ring = static_cast<int64_t>(30.0 / interval + 0.5);
  int64_t size = records + int64_t{records} / 4;
  // The lower bound of 10 is tested first and wins even over a smaller limit.
  size = size < 10 ? 10 : size > limit ? limit : size;
  def_collection_ring(c, static_cast<int>(ring > INT32_MAX ? INT32_MAX : ring), static_cast<int>(size));
  return true;
}

namespace {

bool of_system2(DefBase base) { return base == kBaseP2 || base == kBaseL2 || base == kBaseS2; }

bool numbered(const DefRow &r) { return r.kind != kRowSource; }

void log_row(const DefCollection *c, const DefRow &r, int phase, int number) {
  char name[96];
  // System 2 names begin at entry 4; the mask keeps the index within the eight names.
  const int entry = ((of_system2(r.base) ? 4 : 0) + phase + r.offset) & 7;
  switch (r.name_args) {
    case kNameChannel: std::snprintf(name, sizeof name, r.name, c->names[entry], r.arg0, r.arg1); break;
    case kNamePhase: std::snprintf(name, sizeof name, r.name, phase + 1, r.arg0, r.arg1); break;
    case kNamePair: std::snprintf(name, sizeof name, r.name, phase + 1, (phase + 1) % 3 + 1); break;
    case kNamePhase2: std::snprintf(name, sizeof name, r.name, phase + 4, phase + 1); break;
    case kNamePair2: std::snprintf(name, sizeof name, r.name, phase + 4, (phase + 4) % 3 + 4); break;
  }
  char value[32];
  std::snprintf(value, sizeof value, "%s", r.value ? r.value : "0");
  g_def_row_log(c->tag.c_str(), number, r.count, def_ent_type_text(r.type), r.flags, value, name);
}

kxp_form_node *add_capability(DefCollection *c, const DefRow &r, int phase, int id) {
  const int channel = c->base[r.base] + (r.base == kBaseNone ? 0 : phase) + r.offset;
  const double interval = c->interval;
  int type = r.cap_type;
  // Negative types are placeholders: -2 takes the first chosen type, -3 the second.
  if (type == kCapHalfCycleRms) type = c->full_cycle ? 1 : 2;
  else if (type < 0) type = c->chosen_types[-2 - type];
  const unsigned flags = r.cap_flags == kCapFlagsChosen ? c->chosen_flags : r.cap_flags;
  int samples = r.samples;
  if (samples == kSamplesRecords) {
    // Multiplied in 64 bits and capped, as records times count can exceed an int.
    const int64_t ring = int64_t{c->records} * r.count;
    samples = ring > INT32_MAX ? INT32_MAX : static_cast<int>(ring);
  }
  switch (r.kind) {
    case kRowClass:
      return kxp_util_add_class(c->parent, id, 1, c->sources[r.slot], samples, c->limits[r.limits][0],
                                c->limits[r.limits][1], flags, interval, 0);
    case kRowMinMax:
      return kxp_util_add_minmax(c->parent, id, 1, type, flags, c->sources[r.slot],
                                 r.sub == kSubSource ? c->sources[r.sub0] : 0, interval, 0, samples, 0);
    default: {
      int sub0 = 0, sub1 = 0;
      if (r.sub == kSubConst) sub0 = r.sub0, sub1 = r.sub1;
      if (r.sub == kSubNextTwo) sub0 = channel + 1, sub1 = channel + 2;
      if (r.sub == kSubSystem2) sub0 = c->base[kBaseP2] + phase, sub1 = r.sub1;
      if (r.sub == kSubParam) sub0 = c->params[r.sub0], sub1 = r.sub1;
      if (r.sub == kSubSystem2Param) sub0 = c->base[kBaseP2] + phase, sub1 = c->params[r.sub1];
      const double free = r.kind == kRowCap ? c->value_interval : 0;
      return kxp_util_add_cap(c->parent, id, type, channel, flags, sub0, sub1, free, 0, samples, 0);
    }
  }
}

// The remaining case makes system 2 rows only if that system exists, and other rows regardless.
bool present(const DefCollection *c, const DefRow &r) {
  switch (r.when) {
    case kWhenAlways: return true;
    case kWhenNoSystem2: return !c->system2;
    default: return !of_system2(r.base) || c->system2;
  }
}

// A stored row is logged and numbered before its presence is tested, so wiring changes which
// capabilities exist but not the file layout. Ids are taken only by rows that are made.
bool declare(DefCollection *c, const DefRow &r, int phase, bool logged) {
  const bool made = present(c, r);
  switch (r.kind) {
    case kRowSync:
      g_def_row_log(c->tag.c_str(), c->entity++, 1, "ENT_BYTE", 1, "SYNC_BYTE", "Sync Byte");
      return true;
    case kRowFixed:
      log_row(c, r, phase, c->entity);
      c->entity += r.count;
      return true;
    case kRowSource: {
      if (!made) return true;
      const int id = c->next_id++;
      // The database element that follows has no tag and zero times, which marks the source as
      // unstored.
      c->sources[r.slot] = id;
      kxp_form_node *cap = add_capability(c, r, phase, id);
      return cap && kxp_util_add_database(cap, 0, 0, nullptr, 0, 0, 0, 0);
    }
    default:
      break;
  }
  if (!logged) log_row(c, r, phase, c->entity);
  const int number = c->entity++;
  if (!made) return true;
  kxp_form_node *cap = add_capability(c, r, phase, c->next_id++);
  if (!cap) return false;
  kxp_form_node *db = kxp_util_add_database(cap, c->table->meas_start, c->table->meas_end, c->tag.c_str(), number,
                                            c->pretrigger, c->posttrigger, c->posttrigger_samples);
  if (!db) return false;
  const char *max_samples = r.max_samples;
  // A row's own max_samples goes first; the ring's size applies to entry 1 alone.
  if (!max_samples && number == 1 && c->max_samples[0]) max_samples = c->max_samples;
  return !max_samples || kxp_form_add_child(db, "max_samples", max_samples) > 0;
}

}  // namespace

// Rows logged ahead must each take exactly one number, because n grows by one per row; sync and
// fixed rows would not fit, as declare logs those itself.
bool def_collection_declare(DefCollection *c, const DefRow *rows, int count, int phase) {
  int logged_to = -1;  // rows up to this index were logged ahead
  for (int i = 0; i < count && !c->failed; i++) {
    for (int j = i + 1, n = 0; n < rows[i].log_ahead && j < count; j++) {
      if (!numbered(rows[j])) continue;
      log_row(c, rows[j], phase, c->entity + n++);
      logged_to = j;
    }
    c->failed = !declare(c, rows[i], phase, i <= logged_to);
  }
  return !c->failed;
}

// Leaves a gap in the stored numbers without logging or adding anything.
void def_collection_skip(DefCollection *c, int numbers) { c->entity += numbers; }

// Ids start at 0, so next_id equals their count. A collection placed under an action leaves
// total_ids to others and just reports success.
int def_collection_close(DefCollection *c) {
  if (c->failed) return -1;
  if (!c->own_command) return 0;
  char ids[16];
  std::snprintf(ids, sizeof ids, "%d", c->next_id);
  return kxp_form_add_child(c->parent, "total_ids", ids) > 0 ? 0 : -1;
}
