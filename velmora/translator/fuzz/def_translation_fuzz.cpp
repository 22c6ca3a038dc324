// A definition file's text as the translation reads it: the scanners over
// the keys the translator knows, then the whole translation against a status
// answer that reports a transient board, rendered into a small buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "def_recovery.h"
#include "def_scan.h"
#include "def_to_xml.h"
#include "legacy_dispatch.h"

namespace {

int status_answer(char *, int *) {
  static const char kAnswer[] = "OK Z 2026 1 1 0 0 0\r\nB 1 1 3 1\r\n";
  std::memcpy(reply, kAnswer, sizeof kAnswer);
  reply_size = sizeof kAnswer;
  return 0;
}
int no_commands(kxp_form_node *, const ic_table *, const char *, int) { return 0; }
int no_continuous(kxp_form_node *, const ic_table *, const char *, int) { return 0; }
int no_mean(kxp_form_node *, const ic_table *, const char *, int, int) { return 0; }
int no_triggers(kxp_form_node *, const ic_table *, const char *, int, int, int, int) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool bound = [] {
    LegacyDispatch_Bind("GETSTATUS", status_answer);
    g_def_builders = {no_commands, no_commands, no_commands, no_commands, no_continuous, no_mean, no_triggers};
    return true;
  }();
  (void)bound;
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
