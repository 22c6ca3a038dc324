/*
 * Feeds a definition text to cv1_def_add_trigger under a fresh root node, serializes the tree and
 * frees it, so what the checks inspect is plain text. The readers below take that text and query
 * it through xmllint_xpath, which keeps them independent of the node API. Separately,
 * use_fake_collections swaps the builders in g_trigger_collections for recorders that share
 * g_calls and g_failing; it has to run before run_triggers for the fakes to take part.
 */
#include "trigger_check.h"

#include <fstream>
#include <sstream>

#include "xml/tests/xml_check.h"
#include "xml/xml_utils.h"

const char kEvents[] = "/list/command[description='Event triggers']";

ic_table trigger_table(const TriggerSetup &setup) {
  ic_table table;
  reset_ic_table(&table);
  set_ic_table(&table, setup.system, 1, setup.line_to_line);
  table.transient_sample_rate = setup.rate;
  table.meas_start = setup.begin;
  table.meas_end = setup.end;
  return table;
}

TriggerRun run_triggers(const std::string &definition, const TriggerSetup &setup) {
  ic_table table = trigger_table(setup);
  kxp_form_node *root = kxp_form_init("list", nullptr);
  TriggerRun run;
  run.result = cv1_def_add_trigger(root, &table, definition.c_str(), setup.board, setup.full_cycle, setup.harm_cont,
                                   setup.rms_cont);
  // 1 << 22 is 4,194,304 bytes, kept on the heap because it is too large for a stack array. If the
  // output call answers zero or less, doc stays empty while result still holds the translation's
  // answer.
  std::vector<char> buffer(1 << 22);
  if (kxp_form_output_all(root, buffer.data(), static_cast<int>(buffer.size()), 0) > 0) run.doc = buffer.data();
  kxp_form_free_all(root);
  return run;
}

std::vector<std::string> xpath_lines(const std::string &doc, const std::string &expression) {
  std::vector<std::string> lines;
  std::istringstream in(xmllint_xpath(doc, expression));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> trigger_lines(const std::string &doc) {
  // std::stoi throws when the answer does not begin with a number, so a query without a count ends
  // the check here.
  const int count = std::stoi(xmllint_xpath(doc, std::string("count(") + kEvents + "/trigger)"));
  std::vector<std::string> lines;
  // XPath positions start at 1, hence the loop from 1 up to and including count.
  for (int i = 1; i <= count; i++) {
    const std::string t = std::string(kEvents) + "/trigger[" + std::to_string(i) + "]";
    // concat turns a missing element into an empty string, so the labels stay in place, as in "c
    // cap0". Of several payload elements it takes just the first in document order, and
    // normalize-space folds line breaks so that each payload stays on one line.
    lines.push_back(xmllint_xpath(
        doc, "concat(" + t + "/@id,' t'," + t + "/type,' c'," + t + "/channel,' cap'," + t +
                 "/capability,' s[',normalize-space(" + t + "/subindex),'] n'," + t + "/notify,' f'," + t +
                 "/flags,' {',normalize-space(" + t +
                 "/*[self::level or self::slew or self::form or self::phase or self::change or self::transient or "
                 "self::manual or self::compound]),'} e'," +
                 t + "/database/entity)"));
  }
  return lines;
}

std::vector<std::string> command_list(const std::string &doc) {
  return xpath_lines(doc, "/list/command/description/text()");
}

namespace {

std::vector<std::string> g_calls;
std::string g_failing;

int fake(kxp_form_node *action, const char *tag) {
  // Recorded before anything can fail, so the failing builder also appears in the call list, and
  // its description is already in the action when it answers -1.
  g_calls.push_back(tag);
  if (kxp_util_add_description(action, (std::string(tag) + " declared").c_str()) == 0) return -1;
  return g_failing == tag ? -1 : 0;
}
int fake_tvs(kxp_form_node *a, const ic_table *, const char *, int) { return fake(a, "TVS"); }
int fake_mw(kxp_form_node *a, const ic_table *, const char *, int, int) { return fake(a, "MW"); }
int fake_trg(kxp_form_node *a, const ic_table *, const char *) { return fake(a, "TRG"); }
int fake_rnd(kxp_form_node *a, const ic_table *, const char *) { return fake(a, "RND"); }
int fake_tn(kxp_form_node *a, const ic_table *, const char *) { return fake(a, "TN"); }

}  // namespace

// The reference is to the live list, which the next use_fake_collections clears; copy it to keep
// earlier calls.
std::vector<std::string> &collection_calls() { return g_calls; }

void use_fake_collections(const std::string &failing) {
  // The order is positional. The last three fakes have the same signature, so swapping them would
  // still compile.
  g_trigger_collections = {fake_tvs, fake_mw, fake_trg, fake_rnd, fake_tn};
  g_calls.clear();
  g_failing = failing;
}

std::string read_fixture(const std::string &name) {
  // Binary mode keeps the fixture's line ends as stored. A file that cannot be opened yields an
  // empty string.
  std::ifstream in(std::string(COMMANDS_TEST_DIR) + "/triggers/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
