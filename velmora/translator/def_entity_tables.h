// The static entity tables of the nine stored collections, row by row in
// entity-number order: a row's number is the previous one's plus 1, or plus
// its count after a fixed row. Sync bytes are fixed int8 rows of value 64.
#pragma once

#include <cstdint>

#include "def_collection.h"

struct DefEntity {
  uint32_t entity_id;
  int32_t value_count;
  uint32_t type_code;  // DefEntType
  double fixed_value;
  uint32_t flags;
};

#define DEF_ENTITY_TABLE(tag)              \
  extern const DefEntity entities_##tag[]; \
  extern const int entities_##tag##_count
DEF_ENTITY_TABLE(EN);
DEF_ENTITY_TABLE(TSH);
DEF_ENTITY_TABLE(TL);
DEF_ENTITY_TABLE(TD);
DEF_ENTITY_TABLE(TVS);
DEF_ENTITY_TABLE(MW);
DEF_ENTITY_TABLE(TRG);
DEF_ENTITY_TABLE(RND);
DEF_ENTITY_TABLE(TN);
#undef DEF_ENTITY_TABLE
