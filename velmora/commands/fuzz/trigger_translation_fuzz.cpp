// A definition file's text through the event-trigger translation: the first
// byte picks the measuring system, the transient board and its rate; the
// collections' builders add one element each, and a byte picks one that
// fails, so the failure paths run under the sanitizers too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/cv1_def_add_trigger.h"
#include "xml/xml_utils.h"

namespace {

int g_failing = -1;

int declare(kxp_form_node *action, int which) {
  if (kxp_util_add_description(action, "declared") == 0) return -1;
  return which == g_failing ? -1 : 0;
}
int tvs(kxp_form_node *a, const ic_table *, const char *, int) { return declare(a, 0); }
int mw(kxp_form_node *a, const ic_table *, const char *, int, int) { return declare(a, 1); }
int trg(kxp_form_node *a, const ic_table *, const char *) { return declare(a, 2); }
int rnd(kxp_form_node *a, const ic_table *, const char *) { return declare(a, 3); }
int tn(kxp_form_node *a, const ic_table *, const char *) { return declare(a, 4); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t setup = data[0];
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  static const double kRates[] = {0, 100000, 1000000, 2000000, 800000, 10000000, 150000, 1e-300};
  ic_table table;
  reset_ic_table(&table);
  set_ic_table(&table, setup % 5, 1, (setup >> 7) & 1);
  table.transient_sample_rate = kRates[(setup >> 3) & 7];
  g_failing = size > 1 ? data[size - 1] % 8 : -1;
  g_trigger_collections = {tvs, mw, trg, rnd, tn};
  kxp_form_node *root = kxp_form_init("list", nullptr);
  cv1_def_add_trigger(root, &table, text.c_str(), (setup >> 6) & 1 ? 3 : 0, (setup >> 5) & 1, 0, 0);
  kxp_form_free_all(root);
  return 0;
}
