// The scheme every collection builder follows: entities numbered from 1 in
// declaration order (an entity the configuration leaves out keeps its
// number and its entity-table row, so a collection numbers alike in every
// configuration), capability ids dense from 0 over the elements made,
// source capabilities that are referred to but not stored, sync rows and
// the closing id count. A collection's entity list is a table of rows read
// by one declarer, so the order and the numbering change together.
#pragma once

#include <string>

#include "def_event_keys.h"
#include "ic_table.h"
#include "xml/xml_formatter.h"

// Entity value types as the stored files number them.
enum DefEntType { kEntByte = 0, kEntUshort = 3, kEntUlong = 5, kEntFloat = 6 };

// Entity flags.
enum {
  kEntFixed = 0x1,
  kEntTimestamp = 0x2,
  kEntClassifier = 0x8,
  kEntClassifierSum = 0x10,
  kEntClassifierSingle = 0x20,
  kEntStatus = 0x40,
};

// What a row declares.
enum DefRowKind {
  kRowCap,     // a stored capability (kxp_util_add_cap)
  kRowClass,   // a stored class statistic of a source
  kRowMinMax,  // a stored minimum/maximum of a source
  kRowSource,  // a capability that is referred to but not stored: no row, no number
  kRowSync,    // a sync byte: row and number, nothing in the XML
  kRowFixed,   // a fixed row: nothing in the XML, the number advances by its count
};

// The channel base a row's channel and name come from; the channel of phase
// p is the base plus p. Bases of system 2 name their entity with the
// system-2 channel name and are present only with a second system.
enum DefBase { kBaseNone, kBaseP1, kBaseL1, kBaseS1, kBaseP2, kBaseL2, kBaseS2 };

// Sub-indices of a capability: none, sub0 and sub1 as given, the channel's
// next two, the system-2 channel of the same phase (then sub1 as given), a
// run-time parameter (c->params[sub0], then sub1), the id of the source
// in slot sub0 (min/max only), or the system-2 channel of the same phase
// then a run-time parameter (c->params[sub1]).
enum DefSub { kSubNone, kSubConst, kSubNextTwo, kSubSystem2, kSubParam, kSubSource, kSubSystem2Param };

// The numbers an entity name is formatted with, phase p counting from 0:
// the channel name, then arg0 and arg1; or p + 1 then arg0 and arg1; the
// phase-to-phase pair p + 1, (p + 1) mod 3 + 1; system 2's p + 4, p + 1;
// its pair p + 4, (p + 4) mod 3 + 4.
enum DefName { kNameChannel, kNamePhase, kNamePair, kNamePhase2, kNamePair2 };

// Capability types chosen per call: the half-cycle RMS type by FullCycle,
// or entry k of the collection's chosen types (by its interval).
enum { kCapHalfCycleRms = -1 };
constexpr int kCapChosen(int k) { return -2 - k; }
// Capability flags chosen per call (by the interval).
const unsigned kCapFlagsChosen = ~0u;
// The samples of a ring of the collection's records: the records times the
// entity's count.
enum { kSamplesRecords = -1 };

// When a row's element is made (its row and number exist in every case).
enum DefWhen {
  kWhenBase,  // with a second system when its base is one of system 2, else always
  kWhenAlways,
  kWhenNoSystem2,
};

// One row of a collection's entity list; the defaults are a measured float
// with the status flag.
struct DefRow {
  DefRowKind kind;
  const char *name = "";  // format of the entity name
  int cap_type = 0;       // the capability's type (min/max: 101 or 102)
  DefBase base = kBaseNone;
  int slot = 0;  // sources: the slot they fill; class, min and max: the slot they read
  int flags = kEntStatus;
  DefName name_args = kNameChannel;
  int count = 1;
  DefEntType type = kEntFloat;
  const char *value = "0";
  int offset = 0;  // added to the channel after the phase
  DefSub sub = kSubNone;
  int sub0 = 0, sub1 = 0;  // see DefSub
  int arg0 = 0, arg1 = 0;  // the name's numbers
  int samples = 0;
  unsigned cap_flags = 0;
  int limits = 0;  // class: the limit pair
  DefWhen when = kWhenBase;
  const char *max_samples = nullptr;  // a max_samples text of the database
  // Logs the rows of the next that many numbered entries before this one is
  // made (a pair of rows that the stored file expects ahead of its sources).
  int log_ahead = 0;
};

// One builder call's state.
struct DefCollection {
  std::string tag;
  int entity = 1;
  int next_id = 0;
  kxp_form_node *parent = nullptr;
  const ic_table *table = nullptr;
  bool system2 = false;
  int base[7] = {};
  char names[8][25] = {};
  int full_cycle = 1;
  double interval = 600;       // class and min/max statistics
  double value_interval = 0;   // stored values (0: none)
  double limits[8][2] = {};
  double pretrigger = 0, posttrigger = 0;
  int posttrigger_samples = 0;
  int sources[16] = {};
  int params[4] = {};
  // Chosen per call for the rows that ask: by the interval, the ring of
  // records each stored capability keeps and the size of an event
  // collection's record, told on its entity 1 only.
  int chosen_types[12] = {};
  unsigned chosen_flags = 0;
  int records = 0;
  char max_samples[16] = {};
  bool own_command = false;
  bool failed = false;
};

// The signed integer with the bit pattern of the value as a single float,
// as the recorder reads float parameters out of a sub-index.
int def_float_pattern(double value);

// Keys the stored files depend on: a class count other than the one the
// download rebuilds, or an Alpha the recorder refuses (outside 1 to 2),
// fails the collection with a logged line.
bool def_class_count_ok(const char *tag, const char *key, int value, int required);
bool def_alpha_ok(const char *tag, double alpha);

// The free interval of a definition's interval in seconds: rounded up to
// whole tens (within a thousandth), at least 10 s, at most what a 32-bit
// count of seconds holds.
double def_free_interval(double seconds);

// Entity rows go here; the link's coll_log unless a test records them.
typedef void (*DefRowLog)(const char *type, int entityNumber, int count, const char *typeId, int flags,
                          const char *valueText, const char *comment);
extern DefRowLog g_def_row_log;

const char *def_ent_type_text(DefEntType type);

// Set-up of a builder: tag, counters, bases and channel names from the table.
void def_collection_begin(DefCollection *c, const char *tag, const ic_table *table);
// An own "request_capability" command with that description as the parent.
bool def_collection_command(DefCollection *c, kxp_form_node *node, const char *description);
// A trigger's "action" element as the parent (an event collection recorded
// around the trigger's events).
bool def_collection_action(DefCollection *c, kxp_form_node *action);
// A "description" child of the parent.
bool def_collection_describe(DefCollection *c, const char *text);
// The ring of a continuous recording: records per capability, and the
// size of a record told to the recorder.
void def_collection_ring(DefCollection *c, int records, int size);
// The capture around a trigger: of the event's records, "position" come
// before the trigger (as the editors store it: positive before it), so the
// window runs from (1 + position) intervals before the trigger to
// (records - position) after it. The ring holds an eighth more, and at
// least 30 s; the size told is a quarter more, within 10 and the limit.
// False (logged) for a window beyond 32-bit seconds.
bool def_collection_capture(DefCollection *c, const DefEventKeys &keys, int limit);
// Declares the rows for phase p; false once anything failed.
bool def_collection_declare(DefCollection *c, const DefRow *rows, int count, int phase);
// A table of rows declared for one phase, for the phases 0, 1 and 2 in
// turn, or once.
template <int N>
bool def_collection_declare(DefCollection *c, const DefRow (&rows)[N], int phase) {
  return def_collection_declare(c, rows, N, phase);
}
template <int N>
bool def_collection_per_phase(DefCollection *c, const DefRow (&rows)[N]) {
  for (int p = 0; p < 3; p++)
    if (!def_collection_declare(c, rows, N, p)) return false;
  return true;
}
template <int N>
bool def_collection_once(DefCollection *c, const DefRow (&rows)[N]) {
  return def_collection_declare(c, rows, N, 0);
}
// Skips a group left out as a whole: its numbers, without rows.
void def_collection_skip(DefCollection *c, int numbers);
// The closing "total_ids" of an own command (nothing in an action
// element); 0 or -1.
int def_collection_close(DefCollection *c);
