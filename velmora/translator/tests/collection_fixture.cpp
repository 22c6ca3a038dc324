/*
 * Runs a builder against a prepared table and turns its tree into checked text. SetUp points the
 * row log at record_row, so a build fills g_rows while it adds to the tree; TearDown points it
 * back to coll_log. The builder's return value goes to result_ and the document to the caller.
 * g_rows keeps growing over several builds in one test until the test clears it.
 */
#include "collection_fixture.h"

#include <map>

#include "link/link_logs.h"
#include "translator/def_collection.h"
#include "translator_fixture.h"
#include "xml/tests/xml_check.h"

std::vector<LoggedRow> g_rows;

namespace {

void record_row(const char *type, int number, int count, const char *typeId, int flags, const char *value,
                const char *name) {
  g_rows.push_back({type, number, count, typeId, flags, value, name});
}

}  // namespace

std::string float_pattern(double value) {
  // Six decimals from to_string reach Python, which packs them as a single float and reads the
  // four bytes as a signed integer: 1.5 gives 1069547520.
  std::string out = run("python3 -c \"import struct; print(struct.unpack('<i', struct.pack('<f', " +
                        std::to_string(value) + "))[0])\"");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void CollectionTest::SetUp() {
  g_rows.clear();
  g_def_row_log = record_row;
}

void CollectionTest::TearDown() { g_def_row_log = coll_log; }

std::string CollectionTest::build(FileBuilder builder, int system, const char *text, int full_cycle,
                                  int line_to_line, void (*prepare)(ic_table *)) {
  return build_with([&](kxp_form_node *node, const ic_table *table) { return builder(node, table, text, full_cycle); },
                    system, line_to_line, false, prepare);
}

std::string CollectionTest::build_with(const std::function<int(kxp_form_node *, const ic_table *)> &builder,
                                       int system, int line_to_line, bool in_action, void (*prepare)(ic_table *)) {
  reset_ic_table(&table_);
  EXPECT_EQ(set_ic_table(&table_, system, 0, line_to_line), 0);
  // Runs last so that its values replace those that the reset and set_ic_table left.
  if (prepare) prepare(&table_);
  kxp_form_node *root = kxp_form_init("", "");
  kxp_form_node *parent = root;
  if (in_action) {
    const int at = kxp_form_add_child(root, "action", "");
    // The returned position counts from 1, hence the minus one.
    parent = root->children[at - 1];
  }
  result_ = builder(parent, &table_);
  std::string doc = render_list(root);
  kxp_form_free_all(root);
  EXPECT_EQ(xmllint_complaints(doc), "");
  return doc;
}

void CollectionTest::expect_rows_equal(const DefEntity *table, int count) {
  // A mismatch leaves this helper before the loop could index past the rows; the calling test goes
  // on.
  ASSERT_EQ(static_cast<int>(g_rows.size()), count);
  static const std::map<std::string, uint32_t> kTypes = {
      {"ENT_BYTE", 0}, {"ENT_USHORT", 3}, {"ENT_ULONG", 5}, {"ENT_FLOAT", 6}};
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(g_rows[i].name + " #" + std::to_string(g_rows[i].number));
    EXPECT_EQ(static_cast<uint32_t>(g_rows[i].number), table[i].entity_id);
    EXPECT_EQ(g_rows[i].count, table[i].value_count);
    EXPECT_EQ(kTypes.at(g_rows[i].type), table[i].type_code);
    EXPECT_EQ(static_cast<uint32_t>(g_rows[i].flags), table[i].flags);
    // The sync rows log a name in place of a number; it stands for the 64 that the table holds.
    double value = g_rows[i].value == "SYNC_BYTE" ? 64.0 : std::stod(g_rows[i].value);
    EXPECT_EQ(value, table[i].fixed_value);
  }
}

void CollectionTest::expect_dense(const std::string &doc, const std::string &command, int capabilities) {
  const std::string caps = command + "/capability";
  EXPECT_EQ(text(doc, "count(" + caps + ")"), std::to_string(capabilities));
  EXPECT_EQ(text(doc, command + "/total_ids"), std::to_string(capabilities));
  // The first, middle and last id are sampled: for 59 capabilities these are 0, 29 and 58, and 59
  // must be absent.
  for (int id : {0, capabilities / 2, capabilities - 1})
    EXPECT_EQ(text(doc, "count(" + caps + "[@id='" + std::to_string(id) + "'])"), "1") << id;
  EXPECT_EQ(text(doc, "count(" + caps + "[@id='" + std::to_string(capabilities) + "'])"), "0");
  EXPECT_EQ(text(doc, "count(" + caps + "/database[not(collection)][not(@store='no')])"), "0");
}
