// The one list of the builders the translation driver calls for the
// collections and the event triggers. A builder that is not part of the
// program yet refuses, so a translation never leaves a collection out
// silently.
#include <cstdio>

#include "def_collections.h"
#include "def_to_xml.h"

namespace {

int refuse(const char *what) {
  std::fprintf(stderr, "Definition translation: no builder for %s, measurement refused\n", what);
  return -1;
}

int trigger(kxp_form_node *, const ic_table *, const char *, int, int, int, int) { return refuse("event triggers"); }

}  // namespace

const DefBuilderTable kDefBuilders = {cv1_def_add_cap_EN,  cv1_def_add_cap_TSH, cv1_def_add_cap_TL,
                                      cv1_def_add_cap_TD,  cv1_def_add_trg_TVS, cv1_def_add_trg_MW,
                                      trigger};
DefBuilderTable g_def_builders = kDefBuilders;
