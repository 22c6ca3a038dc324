// A definition file's text as the translation reads it: the scanners over
// the keys the translator knows, then the whole translation against a status
// answer that reports a transient board. The last byte's value picks a
// collection or event-trigger builder that fails after adding an element,
// so the failure paths run under the sanitizers too (a leaked tree shows).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/legacy_dispatch.h"
#include "translator/def_recovery.h"
#include "translator/def_scan.h"
#include "translator/def_to_xml.h"

namespace {

int status_answer(char *, int *) {
  static const char kAnswer[] = "OK Z 2026 1 1 0 0 0\r\nB 1 1 3 1\r\n";
  std::memcpy(reply, kAnswer, sizeof kAnswer);
  reply_size = sizeof kAnswer;
  return 0;
}
int g_failing = -1;  // the builder that fails, by its place in the table

int marker(kxp_form_node *root, int which) {
  kxp_form_add_child(root, "marker", "");
  return which == g_failing ? -1 : 0;
}
int cap_EN(kxp_form_node *r, const ic_table *, const char *, int) { return marker(r, 0); }
int cap_TSH(kxp_form_node *r, const ic_table *, const char *, int) { return marker(r, 1); }
int cap_TL(kxp_form_node *r, const ic_table *, const char *, int) { return marker(r, 2); }
int cap_TD(kxp_form_node *r, const ic_table *, const char *, int) { return marker(r, 3); }
int trg_TVS(kxp_form_node *r, const ic_table *, const char *, int) { return marker(r, 4); }
int trg_MW(kxp_form_node *r, const ic_table *, const char *, int, int) { return marker(r, 5); }
int trigger(kxp_form_node *r, const ic_table *, const char *, int, int, int, int) { return marker(r, 6); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool bound = [] {
    LegacyDispatch_Bind("GETSTATUS", status_answer);
    g_def_builders = {cap_EN, cap_TSH, cap_TL, cap_TD, trg_TVS, trg_MW, trigger};
    return true;
  }();
  (void)bound;
  g_failing = size > 0 ? data[size - 1] % 8 : -1;  // 7: none fails
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  for (const char *key : {"Messystem", "MeasureVersion", "CHSensortype1", "MeasStart", "RundInterval"}) {
    int32_t numbers[3];
    double values[3];
    char word[10];
    scan_def_param(text.data(), key);
    scan_def_int(text.data(), key, 3, numbers);
    scan_def_dbl(text.data(), key, 3, values);
    scan_def_qstr(text.data(), key, 2, word, sizeof word);
    scan_def_qtime(text.data(), key, numbers);
  }
  double interval;
  scan_def_mwint(text.data(), &interval);
  scan_def_tvsint(text.data(), &interval);
  scan_def_rndint(text.data(), &interval);
  std::vector<char> buffer(text);
  buffer.resize(buffer.size() + 16384);
  cv1_def_to_xml(buffer.data(), static_cast<int>(buffer.size()));
  std::vector<char> stored(text);
  cv1_xml_to_def(stored.data(), static_cast<int>(stored.size()));
  return 0;
}
