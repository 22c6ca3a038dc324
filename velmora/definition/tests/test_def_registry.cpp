// The registry's accessors over a small fixture text, with expected values
// from the rules of the registry; the put functions and their bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "definition/def_registry.h"
#include "definition_fixture.h"

namespace {

// The order of the entries carries several checks. "Empty" stands right before "Three", so a read
// past its missing values lands on that key; "RundInterval2k" precedes "RundInterval", so a search
// by prefix would find the wrong one; "Last" closes the text, so a second value there runs into
// its end.
const std::vector<std::pair<std::string, std::vector<std::string>>> kFixture = {
    {"RundInterval2k", {"5"}},
    {"Values", {"5", "abc"}},
    {"Real", {"12.7"}},
    {"Big", {"1000000000.000000"}},
    {"Empty", {}},
    {"Three", {"3"}},
    {"Pair", {"1", "2"}},
    {"description", {"some text"}},
    {"NrofRund", {"7"}},
    {"NrOfRund2k", {"8"}},
    {"RundInterval", {"2048"}},
    {"ApplyFlagging", {"1"}},
    {"Last", {"9"}},
};

}  // namespace

class RegistryTest : public DefinitionTest {
 protected:
  void SetUp() override {
    DefinitionTest::SetUp();
    install(0, kFixture);
  }
};

TEST_F(RegistryTest, GetIntTable) {
  struct Case {
    const char *key;
    int n, result;
    // Slots the call doesn't fill must still hold -1 afterwards, which shows how far a failing
    // read got.
    std::vector<int> values;  // preset -1
  };
  // Result 0 means that all n values were read, 1 that a value was missing or no number, 2 that
  // the key is absent. Values read before a failure stay stored: "Values" with n = 2 stores 5,
  // then stops at "abc" and returns 1.
  const Case cases[] = {
      {"Values", 2, 1, {5, -1}}, {"Real", 1, 0, {12}},      {"Empty", 1, 1, {-1}}, {"Last", 2, 1, {9, -1}},
      {"Missing", 1, 2, {-1}},   {"Pair", 2, 0, {1, 2}},    {"Pair", 0, 0, {}},
      {"RundInterval", 1, 0, {2048}}, {"RundInterval2k", 1, 0, {5}},  // whole key tokens only
      {"NrofRund", 1, 0, {7}},   {"NrOfRund2k", 1, 0, {8}},
  };
  for (const auto &c : cases) {
    // The extra element gives data() a real address even for the case with n = 0; it is cut off
    // again before the comparison.
    std::vector<int> values(c.values.size() + 1, -1);
    EXPECT_EQ(get_int(c.key, c.n, values.data()), c.result) << c.key;
    values.resize(c.values.size());
    EXPECT_EQ(values, c.values) << c.key;
  }
  float f[2] = {-1, -1};
  EXPECT_EQ(get_float("Big", 1, f), 0);
  // Exact comparison works because 1e9 has an exact float representation.
  EXPECT_EQ(f[0], 1e9f);
  EXPECT_EQ(get_float("Real", 1, f), 0);
  EXPECT_EQ(f[0], 12.7f);
  EXPECT_EQ(get_float("Empty", 1, f), 1);  // the next key "Three" is no number
  std::uint32_t u = 0;
  EXPECT_EQ(get_uint("Three", 1, &u), 0);
  EXPECT_EQ(u, 3u);
}

TEST_F(RegistryTest, GetStringTable) {
  struct Case {
    const char *key;
    int size, result;
    const char *text;
  };
  // The size includes the terminator, so 5 yields the four characters "some" and 1 yields an empty
  // string, both with result 0: cutting is no error. "Empty" has no value line, so the line after
  // its key, "Three", is returned as text.
  const Case cases[] = {
      {"description", 100, 0, "some text"}, {"description", 1, 0, ""}, {"description", 5, 0, "some"},
      {"Three", 100, 0, "3"},              {"Empty", 100, 0, "Three"},  {"Missing", 100, 2, ""},
  };
  for (const auto &c : cases) {
    char buffer[100];
    // With no zero byte in the buffer beforehand, the terminator can only come from get_string,
    // also for the missing key.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(get_string(c.key, 1, buffer, c.size), c.result) << c.key;
    EXPECT_STREQ(buffer, c.text) << c.key << " " << c.size;
  }
}

TEST_F(RegistryTest, PutsReplaceValuesAndKeepLaterKeysFound) {
  // A writable array, since put_string turns double quotes into single ones in the caller's own
  // text.
  char text[] = "say \"hi\"";
  EXPECT_EQ(put_string("description", 1, text), 0);
  EXPECT_STREQ(text, "say 'hi'");
  char value[64];
  get_string("description", 1, value, sizeof value);
  EXPECT_STREQ(value, "say 'hi'");

  const float pair[] = {1.5f, 2.0f};
  EXPECT_EQ(put_float("Pair", 2, pair), 0);
  // Floats are written with six decimals, one per line, and the next key must follow at once, with
  // nothing left of the old values. The entry grows, so the keys behind it move.
  EXPECT_NE(std::string(DefData_Text(0)).find("Pair\n1.500000\n2.000000\ndescription"), std::string::npos);
  for (const auto &entry : kFixture) {  // every key is still found where it is
    char first[64];
    EXPECT_EQ(get_string(entry.first.c_str(), 1, first, sizeof first), 0) << entry.first;
  }
  int last = 0;
  EXPECT_EQ(get_int("Last", 1, &last), 0);
  EXPECT_EQ(last, 9);
  // Above 2147483647, so a detour through a signed 32-bit int would show.
  const std::uint32_t big = 4000000000u;
  EXPECT_EQ(put_uint("Three", 1, &big), 0);
  std::uint32_t u = 0;
  get_uint("Three", 1, &u);
  EXPECT_EQ(u, big);

  std::string before = DefData_Text(0);
  const int one = 1;
  EXPECT_EQ(put_int("Missing", 1, &one), 2);
  EXPECT_EQ(std::string(DefData_Text(0)), before);
}

TEST_F(DefinitionTest, PutBoundsRefuseWithTheTextUnchanged) {
  // Ten lines of 9001 characters plus the small entries make about 90037 characters. Replacing the
  // "3" by 9990 digits would give about 100026, past the limit of 100000, while 5000 digits give
  // about 95036 and fit.
  std::vector<std::string> big(10, std::string(9000, '1'));
  install(0, {{"Big", big}, {"Pair", {"1", "2"}}, {"Empty", {}}, {"Three", {"3"}}});
  const std::string before = DefData_Text(0);
  const int three[] = {1, 2, 3};
  EXPECT_EQ(put_int("Pair", 3, three), kPutRefused);   // more than the entry's values
  EXPECT_EQ(put_int("Empty", 1, three), kPutRefused);  // none at all
  EXPECT_EQ(PutDefData("Three", 1, (std::string(10000, '7') + "\n").c_str()), kPutRefused);  // value text
  EXPECT_EQ(PutDefData("Three", 1, (std::string(9990, '7') + "\n").c_str()), kPutRefused);   // past 100000
  EXPECT_EQ(std::string(DefData_Text(0)), before);
  EXPECT_EQ(PutDefData("Three", 1, (std::string(5000, '7') + "\n").c_str()), 0);
  // Room for ten digits and the terminator, so the 5000-digit value comes back cut, still with
  // result 0.
  char first[11];
  EXPECT_EQ(get_string("Three", 1, first, sizeof first), 0);
  EXPECT_STREQ(first, "7777777777");
}

TEST_F(RegistryTest, BufferOneNeverReceivesPuts) {
  // "Pair" comes first here but seventh in buffer 0, so a put that used this buffer's key
  // positions would write to the wrong place.
  install(1, {{"Pair", {"5", "6"}}, {"Other", {"x"}}});
  std::string buffer1 = DefData_Text(1);
  SetDefDataCurrentBuffer(1);
  const int values[] = {11, 12};
  EXPECT_EQ(put_int("Pair", 2, values), 0);  // goes to buffer 0, through buffer 0's own table
  EXPECT_EQ(std::string(DefData_Text(1)), buffer1);
  int read[2] = {0, 0};
  EXPECT_EQ(get_int("Pair", 2, read), 0);  // buffer 1 is still current
  EXPECT_EQ(read[0], 5);
  SetDefDataCurrentBuffer(2);  // changes nothing
  EXPECT_EQ(DefData_CurrentBuffer(), 1);
  SetDefDataCurrentBuffer(0);
  EXPECT_EQ(get_int("Pair", 2, read), 0);
  EXPECT_EQ(read[0], 11);
  EXPECT_EQ(read[1], 12);
  // "11" and "12" are longer than the values they replaced, so this finds "Last" only if buffer
  // 0's later positions were moved along.
  int last = 0;
  EXPECT_EQ(get_int("Last", 1, &last), 0);
  EXPECT_EQ(last, 9);
}

TEST_F(DefinitionTest, EmptyBuffersAndFlagging) {
  int v = 0;
  EXPECT_EQ(get_int("Anything", 1, &v), 2);
  SetDefDataCurrentBuffer(1);
  EXPECT_EQ(get_int("Anything", 1, &v), 2);
  SetDefDataCurrentBuffer(0);
  struct Case {
    const char *value;  // nullptr: key missing
    int apply, use;
  };
  // Only the value 1 turns the use of flagged data off; 2 is passed on by apply_flagging but
  // leaves it on. A missing key and a value that is no number both count as 0.
  const Case cases[] = {{nullptr, 0, 1}, {"1", 1, 0}, {"2", 2, 1}, {"x", 0, 1}};
  for (const auto &c : cases) {
    if (c.value)
      install(0, {{"ApplyFlagging", {c.value}}});
    else
      install(0, {{"Other", {"1"}}});
    EXPECT_EQ(apply_flagging(), c.apply);
    EXPECT_EQ(use_flagged_data(), c.use);
  }
  EXPECT_TRUE(isdigitpm('.'));
  EXPECT_TRUE(isdigitpm('-'));
  EXPECT_FALSE(isdigitpm('e'));
}

TEST(LineReaders, BgetsAndBgetsNoCrLf) {
  struct Case {
    const char *text;
    int max;
    std::vector<std::string> lines;
    bool nocrlf;
  };
  // The limit counts the characters before the line end: with 3, "abcdef\n" gives "abc" and then
  // "def\n", four characters. Text that ends in a line end yields one more, empty line before the
  // reader reports the end; "cd" without one doesn't.
  const Case cases[] = {
      {"ab\ncd", 10, {"ab\n", "cd"}, false},
      {"ab\n", 10, {"ab\n", ""}, false},
      {"abcdef\n", 3, {"abc", "def\n", ""}, false},
      {"ab\r\n", 10, {"ab", ""}, true},
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    char *pos = text.data();
    const char *end = text.data() + text.size();
    std::vector<std::string> got;
    char line[32];
    while (c.nocrlf ? bgetsNOCRLF(line, c.max, &pos, end) : bgets(line, c.max, &pos, end)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.text;
  }
}
