/*
 * Runs each translator test in a throwaway folder, with the status command and the definition
 * builders replaced by scripted ones. SetUp enters the folder, binds the status answer and fills
 * g_def_builders; TearDown puts back kDefBuilders and the former working folder. The scripted
 * functions share the globals below, which SetUp resets, so a test scripts them after SetUp and
 * before it calls translate.
 */
#include "translator_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/legacy_dispatch.h"
#include "link/link_logs.h"
#include "translator/def_to_xml.h"
#include "xml/tests/xml_check.h"

namespace fs = std::filesystem;

namespace {

std::string g_status;
std::vector<std::string> g_calls;
std::string g_failing;

int scripted_status(char *, int *) {
  if (g_status.empty()) return 1;
  std::memcpy(reply, g_status.c_str(), g_status.size() + 1);
  // The size counts the terminating NUL, so an answer of 10 characters gives 11.
  reply_size = static_cast<int>(g_status.size()) + 1;
  return 0;
}

int marker(kxp_form_node *root, const char *name) {
  // Recorded before the child is added, so a builder that fails still appears in builder_calls().
  g_calls.push_back(name);
  int added = kxp_form_add_child(root, "marker", name);
  // With g_failing empty no name matches, and only a child that could not be added gives -1.
  return added && g_failing != name ? 0 : -1;
}
int cap_EN(kxp_form_node *r, const ic_table *, const char *, int) { return marker(r, "EN"); }
int cap_TSH(kxp_form_node *r, const ic_table *, const char *, int) { return marker(r, "TSH"); }
int cap_TL(kxp_form_node *r, const ic_table *, const char *, int) { return marker(r, "TL"); }
int cap_TD(kxp_form_node *r, const ic_table *, const char *, int) {
  // Opens an entity-table file as the real capability builders do.
  coll_log("TD", 1, 1, "TD", 0, "x", "marker");
  return marker(r, "TD");
}
int trg_TVS(kxp_form_node *r, const ic_table *, const char *, int) { return marker(r, "TVS"); }
int trg_MW(kxp_form_node *r, const ic_table *, const char *, int, int) { return marker(r, "MW"); }
int trigger(kxp_form_node *r, const ic_table *, const char *, int, int, int, int) { return marker(r, "TRG"); }

}  // namespace

std::vector<std::string> &builder_calls() { return g_calls; }
void fail_builder(const std::string &name) { g_failing = name; }

void TranslatorTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "translator_XXXXXX").string();
  // mkdtemp replaces the X's in the string's own storage, so pattern holds the real path
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  cwd_ = fs::current_path().string();
  fs::create_directories(dir_ + "/tcpip/xml");
  fs::create_directories(dir_ + "/" + kCollLogDirectory);
  fs::current_path(dir_);
  setStatus("OK Z 2026 12 13 12 0 0\r\nT 1\r\nB 1 1 0 1\r\nV 1\r\n");
  LegacyDispatch_Bind("GETSTATUS", scripted_status);
  g_def_builders = {cap_EN, cap_TSH, cap_TL, cap_TD, trg_TVS, trg_MW, trigger};
  g_calls.clear();
  g_failing.clear();
}

void TranslatorTest::TearDown() {
  coll_log(nullptr, 0, 0, nullptr, 0, nullptr, nullptr);
  g_def_builders = kDefBuilders;
  LegacyDispatch_Bind("GETSTATUS", nullptr);
  // Leaves the folder before it is deleted; the error_code overload then reports a failed removal
  // without throwing.
  fs::current_path(cwd_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void TranslatorTest::setStatus(const std::string &answer) { g_status = answer; }

std::string TranslatorTest::translate(const std::string &definition, int capacity, int *result) {
  // The translation overwrites its input, so the buffer must hold the larger of the two: capacity
  // 10 with a 99-character definition allocates 100 + 64 bytes, while the translator is still told
  // 10.
  std::vector<char> buffer(static_cast<size_t>(std::max<int>(capacity, static_cast<int>(definition.size()) + 1)) + 64,
                           '#');
  std::memcpy(buffer.data(), definition.c_str(), definition.size() + 1);
  int r = cv1_def_to_xml(buffer.data(), capacity);
  if (result) *result = r;
  return std::string(buffer.data());
}

std::string TranslatorTest::readFile(const std::string &path) const {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string render_list(kxp_form_node *root) {
  std::vector<char> buffer(1 << 22);
  int n = kxp_form_output_all(root, buffer.data(), static_cast<int>(buffer.size()), 0);
  EXPECT_GT(n, 0);
  return "<list>" + std::string(buffer.data()) + "</list>";
}

// Counts directory entries, so ".", ".." and the listing's own descriptor add a constant three:
// compare two calls, not the absolute value. An unreadable folder gives 0.
int open_descriptors() {
  int count = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) count++;
    closedir(d);
  }
  return count;
}

std::vector<std::string> texts(const std::string &doc, const std::string &expression) {
  std::istringstream in(xmllint_xpath(doc, expression + "/text()"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string text(const std::string &doc, const std::string &expression) {
  return xmllint_xpath(doc, "string(" + expression + ")");
}
