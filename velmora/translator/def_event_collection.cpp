#include "def_event_collection.h"

#include <cstdint>

#include "xml_utils.h"

bool def_collection_action(DefCollection *c, kxp_form_node *action, const char *description) {
  c->parent = action;
  c->failed = !action || kxp_util_add_description(action, description) == 0;
  return !c->failed;
}

void def_rows_sized(DefRow *out, const DefRow *rows, int count, int ring) {
  for (int i = 0; i < count; i++) {
    out[i] = rows[i];
    const bool stored = rows[i].kind == kRowCap || rows[i].kind == kRowClass || rows[i].kind == kRowMinMax;
    if (!stored || rows[i].samples != 0) continue;
    // A ring from a definition's count may be any 32-bit value: held at the
    // largest count rather than wrapped.
    const int64_t samples = static_cast<int64_t>(ring) * rows[i].count;
    out[i].samples = samples > INT32_MAX ? INT32_MAX : samples < INT32_MIN ? INT32_MIN : static_cast<int>(samples);
  }
}
