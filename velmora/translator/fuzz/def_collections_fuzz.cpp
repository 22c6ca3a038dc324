// A definition file's text as the collection builders read it (interval,
// record counts and positions, class limits and counts, Alpha): every
// builder of the program, both ways of recording the event collections, and
// the record spans, on the measuring system and line-to-line flag the last
// byte picks. Rows go
// nowhere; the tree is freed after each run, so a leak or an overflow in
// the ring and window arithmetic shows under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "translator/def_collection.h"
#include "translator/def_collections.h"
#include "translator/def_event_keys.h"
#include "translator/ic_table.h"
#include "xml/xml_formatter.h"

namespace {

void no_row(const char *, int, int, const char *, int, const char *, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  g_def_row_log = no_row;
  const int pick = size > 0 ? data[size - 1] : 0;
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  ic_table table;
  reset_ic_table(&table);
  set_ic_table(&table, pick % 5, 0, (pick / 5) % 2);
  const int full_cycle = (pick / 10) % 2;
  kxp_form_node *root = kxp_form_init("", "");
  cv1_def_add_cap_EN(root, &table, text.data(), full_cycle);
  cv1_def_add_cap_TSH(root, &table, text.data(), full_cycle);
  cv1_def_add_cap_TL(root, &table, text.data(), full_cycle);
  cv1_def_add_cap_TD(root, &table, text.data(), full_cycle);
  for (int continuous : {0, 1}) {
    const int at = kxp_form_add_child(root, "action", "");
    kxp_form_node *parent = continuous || at == 0 ? root : root->children[at - 1];
    cv1_def_add_trg_TVS(parent, &table, text.data(), continuous);
    cv1_def_add_trg_MW(parent, &table, text.data(), full_cycle, continuous);
  }
  for (int (*builder)(kxp_form_node *, const ic_table *, const char *) :
       {cv1_def_add_trg_TRG, cv1_def_add_trg_RND, cv1_def_add_trg_TN}) {
    const int at = kxp_form_add_child(root, "action", "");
    if (at > 0) builder(root->children[at - 1], &table, text.data());
  }
  for (double (*span)(const char *) : {def_span_TVS, def_span_MW, def_span_RND, def_span_TRG}) span(text.data());
  kxp_form_free_all(root);
  return 0;
}
