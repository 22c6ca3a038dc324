// The element groups of the builders as the recorder's parser reads them.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "shell/tests/shell_fixture.h"
#include "xml/xml_utils.h"
#include "xml_check.h"

namespace {

// The children of the root as written (without the root's own lines), or
// "<failed>" when the builder failed.
std::string build(const std::function<bool(kxp_form_node *)> &builder) {
  kxp_form_node *root = kxp_form_init("r", "");
  bool ok = builder(root);
  std::vector<char> buffer(1 << 16);
  int n = kxp_form_output_all(root, buffer.data(), static_cast<int>(buffer.size()), 0);
  kxp_form_free_all(root);
  if (!ok) return "<failed>";
  // Keeps one character less than the returned count, so the text ends with the newline the
  // comparisons below expect; a count of 0 or less gives an empty text.
  std::string text(buffer.data(), static_cast<size_t>(n > 0 ? n - 1 : 0));
  // A root without children is written on one line, so builders that write nothing end here.
  if (text == "<r></r>\n") return "";
  const std::string open = "<r>\n", close = "</r>\n";
  // The length test keeps the subtraction below from wrapping. Text of another shape is returned
  // whole and shows up in the mismatch.
  if (text.rfind(open, 0) == 0 && text.size() >= open.size() + close.size())
    text = text.substr(open.size(), text.size() - open.size() - close.size());
  return text;
}

// Lines without their indent, joined by "|".
std::string flat(const std::string &text) {
  std::string out, line;
  for (char c : text) {
    if (c == '\n') {
      size_t at = line.find_first_not_of(' ');
      // Two lines, an x and a y indented by two blanks, become x|y. A later line of blanks only
      // still adds its separator, so it does not go unnoticed.
      out += (out.empty() ? "" : "|") + (at == std::string::npos ? "" : line.substr(at));
      line.clear();
    } else {
      line += c;
    }
  }
  // Text without a final newline is appended as it stands, which brings the failure mark of build
  // through unchanged.
  return line.empty() ? out : out + (out.empty() ? "" : "|") + line;
}

TEST(XmlBuilders, GroupsOfTheBuilders) {
  // A builder returns whether its calls gave the expected results. A false result replaces the
  // text by the failure mark, so one comparison with lines tests both.
  struct Case {
    const char *what;
    std::function<bool(kxp_form_node *)> builder;
    std::string lines;
  };
  // The capability cases pin down what zero does: sub-indices 0 and 5 give two values, since the
  // position of the 5 counts, while 5 and 0 give one. In the class case the limits 0.5 and 1.5
  // appear as the integers with the same bits as a 32-bit float, 0x3F000000 = 1056964608 and
  // 0x3FC00000 = 1069547520.
  const std::vector<Case> cases = {
      {"bare plain capability",
       [](kxp_form_node *r) { return kxp_util_add_cap(r, 7, 10, 2, 0, 0, 0, 0.0, 0, 0, 0.0) != nullptr; },
       "<capability id=\"7\">|<type>10</type>|<channel>2</channel>|<size></size>|</capability>"},
      {"plain capability, sub-indices 0 and 5, everything set",
       [](kxp_form_node *r) { return kxp_util_add_cap(r, 1, 10, 2, 3, 0, 5, 0.5, 4, 200, 1.5) != nullptr; },
       "<capability id=\"1\">|<type>10</type>|<channel>2</channel>|<flags>3</flags>|<subindex>|"
       "<value id=\"0\">0</value>|<value id=\"1\">5</value>|</subindex>|<free>|<interval>0.5</interval>|"
       "<start>4</start>|</free>|<size>|<samples>200</samples>|<seconds>1.5</seconds>|</size>|</capability>"},
      {"plain capability, sub-indices 5 and 0",
       [](kxp_form_node *r) { return kxp_util_add_cap(r, 1, 10, 2, 0, 5, 0, 0.0, 0, 0, 0.0) != nullptr; },
       "<capability id=\"1\">|<type>10</type>|<channel>2</channel>|<subindex>|<value id=\"0\">5</value>|"
       "</subindex>|<size></size>|</capability>"},
      {"class capability",
       [](kxp_form_node *r) { return kxp_util_add_class(r, 2, 1, 3, 0, 0.5, 1.5, 0, 0.0, 0) != nullptr; },
       "<capability id=\"2\">|<type>103</type>|<channel is_reference=\"yes\">3</channel>|<subindex>|"
       "<value id=\"0\">1056964608</value>|<value id=\"1\">1069547520</value>|</subindex>|<free>|"
       "<interval>0</interval>|<start>0</start>|</free>|<size>|<samples>0</samples>|</size>|</capability>"},
      {"minmax of type 133",
       [](kxp_form_node *r) { return kxp_util_add_minmax(r, 3, 0, 133, 1, 4, 6, 0.0, 0, 0, 2.0) != nullptr; },
       "<capability id=\"3\">|<type>133</type>|<channel is_reference=\"no\">4</channel>|<flags>1</flags>|"
       "<subindex>|<value id=\"0\" is_reference=\"no\">6</value>|</subindex>|<free>|<interval>0</interval>|"
       "<start>0</start>|</free>|<size>|<samples>0</samples>|<seconds>2</seconds>|</size>|</capability>"},
      {"minmax of another type has no sub-index",
       [](kxp_form_node *r) { return kxp_util_add_minmax(r, 3, 1, 130, 0, 4, 6, 0.0, 0, 5, 0.0) != nullptr; },
       "<capability id=\"3\">|<type>130</type>|<channel is_reference=\"yes\">4</channel>|<free>|"
       "<interval>0</interval>|<start>0</start>|</free>|<size>|<samples>5</samples>|</size>|</capability>"},
      {"time with a fraction",
       [](kxp_form_node *r) { return kxp_util_add_time(r, "begin", 1234567890.25) == r; },
       "<begin>|<seconds>1234567890</seconds>|<nanoseconds>250000000</nanoseconds>|</begin>"},
      {"time beyond 32-bit seconds is refused and writes nothing",
       [](kxp_form_node *r) {
         // The first value is 3 * 2^31 and the second one below -2^31, both outside a signed
         // 32-bit integer. NaN compares false with both limits, so a test for too small or too
         // large alone would let it pass. The expected empty text shows that a refusal leaves no
         // empty element behind.
         return kxp_util_add_time(r, "pretrigger", 6442450944.0) == nullptr &&
                kxp_util_add_time(r, "posttrigger", -2147483649.0) == nullptr &&
                kxp_util_add_time(r, "end", std::nan("")) == nullptr;
       },
       ""},
      {"time 0 writes nothing and succeeds", [](kxp_form_node *r) { return kxp_util_add_time(r, "begin", 0.0) == r; },
       ""},
      {"database without collection returns the parent",
       [](kxp_form_node *r) { return kxp_util_add_database(r, 1.0, 2.0, nullptr, 3, 0, 0, 0) == r; },
       "<database store=\"no\"></database>"},
      {"database with collection",
       [](kxp_form_node *r) {
         // With a collection the new node comes back instead of the parent, so a caller can add to
         // it. The end of 0.0 is not written, 0.5 becomes 0 seconds and 500000000 nanoseconds, and
         // 200 samples give a posttrigger without a time.
         kxp_form_node *db = kxp_util_add_database(r, 10.0, 0.0, "TSH", 4, 0.5, 0.0, 200);
         return db && db != r && std::string(db->name) == "database";
       },
       "<database>|<begin>|<seconds>10</seconds>|<nanoseconds>0</nanoseconds>|</begin>|<collection>TSH</collection>|"
       "<entity>4</entity>|<pretrigger>|<seconds>0</seconds>|<nanoseconds>500000000</nanoseconds>|</pretrigger>|"
       "<posttrigger>|<samples>200</samples>|</posttrigger>|</database>"},
      {"posttrigger as a time without samples",
       [](kxp_form_node *r) { return kxp_util_add_trig_cap(r, 0.0, 2.0, 0) == r; },
       "<posttrigger>|<seconds>2</seconds>|<nanoseconds>0</nanoseconds>|</posttrigger>"},
      {"trigger with sub-indices 3 and 0, a level kind",
       [](kxp_form_node *r) {
         // Unlike in a plain capability, sub-indices 3 and 0 are both written here. Numbers come
         // out with six significant digits in the manner of printf's %g: 0.0001 stays plain, 1e-05
         // gets an exponent and 1234567 is rounded to 1.23457e+06.
         kxp_form_node *t = kxp_util_add_trigger(r, 5, 1, 2, 7, 3, 0, 1, -1, 0.0, 0.0);
         return t && kxp_util_add_trigger_level(t, -1, 0.0001, 1e-05, 1234567) == t->child_count;
       },
       "<trigger id=\"5\">|<type>1</type>|<channel>2</channel>|<capability>7</capability>|<subindex>|"
       "<value id=\"0\">3</value>|<value id=\"1\">0</value>|</subindex>|<notify>1</notify>|<flags>-1</flags>|"
       "<level>|<slope>-1</slope>|<amount>0.0001</amount>|<hysteresis>1e-05</hysteresis>|"
       "<holdoff>1.23457e+06</holdoff>|</level>|</trigger>"},
      {"trigger kinds",
       [](kxp_form_node *r) {
         // Sub-indices 0 and 0 write no group at all. The chain stops at the first kind that
         // returns 0, and the distinct numbers make a swapped argument visible. The holdoff 123456
         // still fits six digits, 1.5 splits into 1 second and 500000000 nanoseconds, and the
         // ampersand in 1&2 is escaped.
         kxp_form_node *t = kxp_util_add_trigger(r, 1, 1, 1, 1, 0, 0, 0, 0, 0.0, 0.0);
         return t && kxp_util_add_trigger_dsi(t, 1, 2, 3, 4, 5) && kxp_util_add_trigger_slew(t, 6, 7) &&
                kxp_util_add_trigger_sinus(t, 8, 9) && kxp_util_add_trigger_phase(t, 10, 11) &&
                kxp_util_add_trigger_wave(t, 12, 13) && kxp_util_add_trigger_trans(t, 14, 15, 16) &&
                kxp_util_add_trigger_manual(t, 123456) && kxp_util_add_trigger_time(t, 1.5, 60) &&
                kxp_util_add_trigger_compound(t, "1&2", 17) == t->child_count;
       },
       "<trigger id=\"1\">|<type>1</type>|<channel>1</channel>|<capability>1</capability>|<notify>0</notify>|"
       "<flags>0</flags>|<dsi>|<level>1</level>|<hysteresis>2</hysteresis>|<rated>3</rated>|<limit>4</limit>|"
       "<holdoff>5</holdoff>|</dsi>|<slew>|<delta>6</delta>|<holdoff>7</holdoff>|</slew>|<form>|<delta>8</delta>|"
       "<holdoff>9</holdoff>|</form>|<phase>|<dphi>10</dphi>|<holdoff>11</holdoff>|</phase>|<change>|"
       "<delta>12</delta>|<holdoff>13</holdoff>|</change>|<transient>|<level>14</level>|"
       "<pretrigger>15</pretrigger>|<holdoff>16</holdoff>|</transient>|<manual>|<holdoff>123456</holdoff>|"
       "</manual>|<time>|<seconds>1</seconds>|<nanoseconds>500000000</nanoseconds>|</time>|"
       "<repetition>|<seconds>60</seconds>|<nanoseconds>0</nanoseconds>|</repetition>|<compound is_reference=\"yes\">|<combine>1&amp;2</combine>|"
       "<holdoff>17</holdoff>|</compound>|</trigger>"},
      {"element with one attribute, description",
       [](kxp_form_node *r) {
         // The return value is the parent's child count after the call, so the second call gives
         // 2; && fixes their order.
         return kxp_util_add_element(r, "e", "t", "a", "v") == 1 && kxp_util_add_description(r, "d") == 2;
       },
       "<e a=\"v\">t</e>|<description>d</description>"},
      {"a refused attribute fails the element and the child stays",
       [](kxp_form_node *r) { return kxp_util_add_element(r, "e", "t", "a", "'\"") != 0; }, "<failed>"},
  };
  for (const auto &c : cases) EXPECT_EQ(flat(build(c.builder)), c.lines) << c.what;
}

TEST(XmlBuilders, ClassLimitsAreTheSingleFloatPatterns) {
  const double limits[] = {0.5, 1.5, 1.0, -2.25, 1e-3};
  std::string args, expected;
  for (double l : limits) {
    char a[32];
    // 17 significant digits carry a double through text without loss, so both sides start from the
    // same value.
    std::snprintf(a, sizeof a, "%.17g ", l);
    args += a;
  }
  expected = run("python3 " + shell_quote(pq_joined_path(COMMANDS_TEST_DIR, "/float_bits.py")) + " " + args);
  // Three ten-digit numbers and two blanks make 32 characters. Checking known patterns first tells
  // a script that did not run from a wrong builder.
  ASSERT_EQ(expected.substr(0, 32), "1056964608 1069547520 1065353216");
  std::string got;
  for (double l : limits) {
    kxp_form_node *root = kxp_form_init("r", "");
    kxp_form_node *cap = kxp_util_add_class(root, 1, 0, 1, 0, l, l, 0, 0.0, 0);
    ASSERT_NE(cap, nullptr);
    // Index 2 follows type and channel, which holds because flags of 0 write no element. The name
    // is tested before the text is read.
    kxp_form_node *subindex = cap->children[2];
    ASSERT_STREQ(subindex->name, "subindex");
    got += std::string(got.empty() ? "" : " ") + subindex->children[0]->text;
    kxp_form_free_all(root);
  }
  EXPECT_EQ(got + "\n", expected);
}

}  // namespace
