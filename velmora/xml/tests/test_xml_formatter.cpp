// The element tree and its writer: the shapes of the written elements, the
// fit checks (never a byte past the room), growth of the arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/cv1_frame.h"
#include "xml/xml_formatter.h"
#include "xml/xml_utils.h"
#include "xml_check.h"

namespace {

// Takes the position that kxp_form_add_child returns, which counts from 1, so position 1 is
// children[0]. Pass only a successful result: the failure value 0 would index before the array.
kxp_form_node *child(kxp_form_node *node, int position) { return node->children[position - 1]; }

// The whole tree as text, or "<fit failed>".
std::string written(const kxp_form_node *node, bool declaration = false, int size = 1 << 16) {
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
  int n = kxp_form_output_all(node, buffer.data(), size, declaration);
  if (n == 0) return "<fit failed>";
  // The returned count includes the terminating zero: for "<r/>" and its line feed it is 6, while
  // strlen gives 5. Equality also shows that no zero stands inside the text.
  EXPECT_EQ(static_cast<size_t>(n - 1), std::strlen(buffer.data()));
  return std::string(buffer.data(), static_cast<size_t>(n - 1));
}

TEST(XmlFormatter, StopMeasurementSetIsTheFifteenLines) {
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("STOPMEASUREMENT", "stop_measurement",
                                        "Measurement command that stop a measurement", 1, &command);
  ASSERT_NE(root, nullptr);
  kxp_form_node *measurement = child(command, kxp_form_add_child(command, "measurement", ""));
  ASSERT_GT(kxp_form_add_child(measurement, "name", "abc"), 0);
  ASSERT_GT(kxp_form_add_child(measurement, "version", "3"), 0);
  const std::string expected =
      "<?xml version=\"1.0\"?>\n"
      "<command_set>\n"
      "  <description>CorvanP1: STOPMEASUREMENT</description>\n"
      "  <user>\n"
      "    <name>anonymous</name>\n"
      "    <secret></secret>\n"
      "  </user>\n"
      "  <command type=\"stop_measurement\">\n"
      "    <description>Measurement command that stop a measurement</description>\n"
      "    <measurement>\n"
      "      <name>abc</name>\n"
      "      <version>3</version>\n"
      "    </measurement>\n"
      "  </command>\n"
      "</command_set>\n";
  std::string text = written(measurement, true);  // from a deep node: the whole tree
  EXPECT_EQ(text, expected);
  EXPECT_EQ(xmllint_complaints(text), "");
  // Freeing climbs to the root first, so root and command are gone too after this call.
  kxp_form_free_all(measurement);
}

// A null text without attributes or children gives the short form, while an empty text gives an
// opening and a closing tag. The cases hold builders, not ready trees, so each tree lives for one
// turn of the loop.
TEST(XmlFormatter, ShapesOfElements) {
  struct Case {
    const char *what;
    std::function<kxp_form_node *()> build;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"bare root", [] { return kxp_form_init("r", nullptr); }, "<r/>\n"},
      {"empty text", [] { return kxp_form_init("r", ""); }, "<r></r>\n"},
      {"text-only child at depth 1",
       [] {
         kxp_form_node *r = kxp_form_init("r", "");
         kxp_form_add_child(r, "a", "x");
         return r;
       },
       "<r>\n  <a>x</a>\n</r>\n"},
      {"double quote in a value",
       [] {
         // An attribute rules out the short form even though the text is null. The value holds
         // double quotes, so single quotes are put round it.
         kxp_form_node *r = kxp_form_init("r", nullptr);
         kxp_form_add_attribute(r, "v", "say \"hi\"");
         return r;
       },
       "<r v='say \"hi\"'></r>\n"},
      {"nameless node writes only its children",
       [] {
         // With an empty name the text and the attribute are dropped. The leading line feed is the
         // one written before a list of children, and the children stay at depth 1, two blanks in.
         kxp_form_node *r = kxp_form_init("", "ignored");
         kxp_form_add_attribute(r, "ignored", "1");
         kxp_form_add_child(r, "a", "x");
         kxp_form_add_child(r, "b", nullptr);
         return r;
       },
       "\n  <a>x</a>\n  <b/>\n"},
  };
  for (const auto &c : cases) {
    kxp_form_node *r = c.build();
    EXPECT_EQ(written(r), c.text) << c.what;
    kxp_form_free_all(r);
  }
}

TEST(XmlFormatter, AttributeWithBothQuotesIsRefusedAndTheNodeKeepsItsAttributes) {
  kxp_form_node *r = kxp_form_init("r", nullptr);
  EXPECT_EQ(kxp_form_add_attribute(r, "a", "1"), 1);
  EXPECT_EQ(kxp_form_add_attribute(r, "b", "it's \"x\""), 0);
  EXPECT_EQ(kxp_form_add_attribute(r, "", "1"), 0);
  // The two refused calls added nothing, so this is the second attribute and the result is 2.
  EXPECT_EQ(kxp_form_add_attribute(r, "c", ""), 2);
  EXPECT_EQ(written(r), "<r a=\"1\" c=\"\"></r>\n");
  kxp_form_free_all(r);
}

// Nine attributes and seventeen children go one past the first 8 and 16 slots, so the last add of
// each kind has to enlarge its array.
TEST(XmlFormatter, ArraysGrowPastTheirFirstSize) {
  kxp_form_node *r = kxp_form_init("r", "");
  std::string expected = "<r";
  for (int i = 1; i <= 9; i++) {
    std::string name = "a" + std::to_string(i);
    EXPECT_EQ(kxp_form_add_attribute(r, name.c_str(), "v"), i);
    expected += " " + name + "=\"v\"";
  }
  expected += ">\n";
  for (int i = 1; i <= 17; i++) {
    EXPECT_EQ(kxp_form_add_child(r, "c", std::to_string(i).c_str()), i);
    expected += "  <c>" + std::to_string(i) + "</c>\n";
  }
  expected += "</r>\n";
  EXPECT_EQ(r->child_count, 17);
  // The array holds pointers, so growing it does not move the nodes or break their parent links.
  EXPECT_EQ(child(r, 17)->parent, r);
  EXPECT_EQ(written(r), expected);
  kxp_form_free_all(r);
}

TEST(XmlFormatter, NothingIsWrittenPastTheRoom) {
  kxp_form_node *r = kxp_form_init("r", "");
  kxp_form_add_child(r, "a", "x&y");  // escaped: its written length counts
  const std::string text = written(r, true);
  // The closing tag's check keeps one byte beyond the terminating zero.
  const int exact = static_cast<int>(text.size()) + 2;
  std::vector<char> buffer(static_cast<size_t>(exact) + 8);
  // Refused by the declaration's own check, which wants 25 bytes; from 25 on it is the element
  // writer that has to refuse.
  EXPECT_EQ(kxp_form_output_all(r, buffer.data(), 24, 1), 0);
  for (int size = 25; size < exact; size++) {
    std::fill(buffer.begin(), buffer.end(), '#');
    EXPECT_EQ(kxp_form_output_all(r, buffer.data(), size, 1), 0) << size;
    EXPECT_EQ(buffer[static_cast<size_t>(size)], '#') << "canary after " << size;
  }
  std::fill(buffer.begin(), buffer.end(), '#');
  // For a text of L characters the room is L + 2 and the result L + 1, as the zero is counted.
  EXPECT_EQ(kxp_form_output_all(r, buffer.data(), exact, 1), exact - 1);
  EXPECT_EQ(std::string(buffer.data()), text);
  EXPECT_EQ(buffer[static_cast<size_t>(exact)], '#');
  kxp_form_free_all(r);
}

TEST(XmlFormatter, AbsentArgumentsFail) {
  char buffer[64];
  EXPECT_EQ(kxp_form_init(nullptr, "x"), nullptr);
  EXPECT_EQ(kxp_form_add_child(nullptr, "a", "x"), 0);
  EXPECT_EQ(kxp_form_output_all(nullptr, buffer, 64, 1), 0);
  EXPECT_EQ(kxp_form_get_root(nullptr), nullptr);
  kxp_form_node *r = kxp_form_init("r", nullptr);
  EXPECT_EQ(kxp_form_add_child(r, nullptr, "x"), 0);
  EXPECT_EQ(kxp_form_add_attribute(r, "a", nullptr), 0);
  EXPECT_EQ(kxp_form_output_all(r, nullptr, 64, 1), 0);
  // The element writer returns the address of the terminating zero, not a count: "<r/>" and a line
  // feed are 5 bytes.
  EXPECT_EQ(kxp_form_output_element(r, buffer, 64, 0) - buffer, 5);
  kxp_form_free_all(r);
  kxp_form_free(nullptr);
}

}  // namespace
