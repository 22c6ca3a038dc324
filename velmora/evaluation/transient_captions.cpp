// The caption table of transient channels: one row per key, so a new key is
// a row. Ids are those of the language texts in section 66.
#include "transient_captions.h"

#include <cstring>

#include "trigger_captions.h"

namespace {

struct TransientCaption {
  const char *key;
  int id;
};

const TransientCaption kCaptions[] = {
    {"UL1", 67009},   {"UL2", 67010},   {"UL3", 67011},   {"UMP", 67012},   {"Ump", 67012},
    {"UL1_1", 67013}, {"UL2_1", 67014}, {"UL3_1", 67015}, {"UL4_1", 67016},
};

}  // namespace

int transient_beschriftungen(const char *key) {
  if (!key) return kUnknownCaptionId;
  for (const auto &row : kCaptions)
    if (std::strcmp(row.key, key) == 0) return row.id;
  return kUnknownCaptionId;
}
