// The collection builders over a definition file's text: the first byte
// picks the measuring system and the line-to-line flag, the rest is the
// text whose keys the builders and the record spans read. Every tree is
// rendered and freed, so a bad count or a leak shows under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "def_collection.h"
#include "def_collections.h"
#include "def_event_keys.h"

namespace {

void no_row(const char *, int, int, const char *, int, const char *, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  g_def_row_log = no_row;
  ic_table table;
  reset_ic_table(&table);
  set_ic_table(&table, data[0] % 5, data[0] & 0x10, (data[0] & 0x20) != 0);
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  const char *t = text.data();

  def_span_TVS(t);
  def_span_MW(t);
  def_span_RND(t);
  def_span_TRG(t);
  kxp_form_node *root = kxp_form_init("", "");
  cv1_def_add_cap_EN(root, &table, t, data[0] & 0x40);
  cv1_def_add_cap_TSH(root, &table, t, 1);
  cv1_def_add_cap_TL(root, &table, t, 1);
  for (int (*builder)(kxp_form_node *, const ic_table *, const char *) :
       {cv1_def_add_trg_TRG, cv1_def_add_trg_RND, cv1_def_add_trg_TN}) {
    const int at = kxp_form_add_child(root, "action", "");
    if (at > 0) builder(root->children[at - 1], &table, t);
  }
  std::vector<char> out(1 << 22);
  kxp_form_output_all(root, out.data(), static_cast<int>(out.size()), 0);
  kxp_form_free_all(root);
  return 0;
}
