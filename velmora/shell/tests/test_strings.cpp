// Text helpers: pieces, positions, replacement, escapes, names, extensions
// and the table comparators.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/custom_strings.h"

// Split writes zeros into the caller's text and hands back an allocated array of pointers to the
// pieces, so n separators give n + 1 pieces, empty ones included: "a;b;" holds two and yields "a",
// "b" and "".
TEST(Split, PiecesAreCutInPlace) {
  struct Case {
    const char *text, *separator;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a;b;", ";", {"a", "b", ""}},
      {"", ";", {""}},
      {"one", ";", {"one"}},
      {";;", ";", {"", "", ""}},
      {"a; b; c", "; ", {"a", "b", "c"}},
  };
  for (const auto &c : cases) {
    // A writable copy is needed because Split cuts the text it is given, and writing to a string
    // literal is undefined.
    char text[64];
    std::strcpy(text, c.text);
    char **pieces = nullptr;
    int n = Split(text, c.separator, &pieces);
    // A wrong count stops the test here, before the loop could index past the expected pieces.
    ASSERT_EQ(n, static_cast<int>(c.pieces.size())) << c.text;
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(c.pieces[i], pieces[i]) << c.text << " piece " << i;
      // The upper bound is inclusive because an empty last piece points at the terminating zero:
      // in "a;b;" the third piece is text + 4.
      EXPECT_TRUE(pieces[i] >= text && pieces[i] <= text + std::strlen(c.text)) << "pieces point into the text";
    }
    // Just the pointer array is freed; the pieces lie inside text.
    std::free(pieces);
  }
}

TEST(Trim, BlanksOnlyAtTheEnds) {
  // Each call shortens its own copy and returns the new length: 7 characters less 2 on one side
  // give 5, less 2 on both sides give 3.
  char a[] = "  x y  ", b[] = "  x y  ", c[] = "  x y  ", tab[] = "\tx\t";
  EXPECT_EQ(LTrim(a), 5);
  EXPECT_STREQ(a, "x y  ");
  EXPECT_EQ(RTrim(b), 5);
  EXPECT_STREQ(b, "  x y");
  EXPECT_EQ(Trim(c), 3);
  EXPECT_STREQ(c, "x y");
  EXPECT_EQ(Trim(tab), 3) << "only the space character is a blank";
}

TEST(Instr, FirstAndLastOccurrences) {
  struct Case {
    const char *text, *search;
    int start, forward, backward;
  };
  // Positions count from 1 and 0 means not found. Backwards, the last occurrence that begins at or
  // before the start counts, so from 2 in "abcabc" the search gives 4 forwards and 1 backwards.
  const Case cases[] = {
      {"abcabc", "abc", 1, 1, 1},
      {"abcabc", "abc", 2, 4, 1},
      {"abcabc", "abc", 4, 4, 4},   // the start exactly on the occurrence counts both ways
      {"abcabc", "abc", 7, 0, 4},
      {"xxabc", "abc", 2, 3, 0},    // before the only occurrence: nothing backwards
      {"xxabc", "abc", 3, 3, 3},
      {"abc", "zz", 1, 0, 0},
      {"abc", "abc", 99, 0, 1},     // a start past the end reads nothing beyond the text
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Instr(c.start, c.text, c.search), c.forward) << c.text << " from " << c.start;
    EXPECT_EQ(InstrRev(c.text, c.search, c.start), c.backward) << c.text << " back from " << c.start;
  }
}

TEST(Replace, InPlaceAndThroughANewBuffer) {
  char one[] = "a.b.c";
  EXPECT_EQ(Replace(one, ".", ","), 5);
  EXPECT_STREQ(one, "a,b,c");

  char lines[] = "first; second; third";
  EXPECT_EQ(Replace(lines, "; ", "\n"), static_cast<int>(std::strlen("first; second; third")) - 2);
  EXPECT_STREQ(lines, "first\nsecond\nthird");

  // The array is larger than its text because the result grows in place: 5 characters plus one for
  // each of two hyphens make 7, and the terminator needs an eighth byte.
  char grow[32] = "x-y-z";
  EXPECT_EQ(Replace(grow, "-", "--"), 7);
  EXPECT_STREQ(grow, "x--y--z");

  // An empty search text matches nothing, so the length comes back and the text stays.
  char none[] = "abc";
  EXPECT_EQ(Replace(none, "", "x"), 3);
  EXPECT_STREQ(none, "abc");
}

TEST(ConvertString, EscapesBothWays) {
  // Mode 0 also drops the blanks on either side of an escape, as around the first one here.
  char escaped[64] = "one \\n two\\n three \\nfour\\nfive";
  Convert_String(escaped, 0);
  EXPECT_STREQ(escaped, "one\ntwo\nthree\nfour\nfive");

  // Mode 1 writes two characters for each newline and drops the carriage return, so a text can
  // grow and its buffer needs room.
  char lines[64] = "a\r\nb\nc";
  Convert_String(lines, 1);
  EXPECT_STREQ(lines, "a\\nb\\nc");
}

TEST(ConvertChar, NameCharacters) {
  for (const char *ok : {"0", "9", "A", "Z", "a", "z", "_"}) EXPECT_EQ(convertchar(ok), 0) << ok;
  // The empty text counts as a bad character, and so does a byte above the ASCII range.
  for (const char *bad : {" ", ".", "-", "\xe4", ""}) EXPECT_EQ(convertchar(bad), 1) << static_cast<int>(bad[0]);
}

TEST(GetFileExt, PartAfterTheLastSeparator) {
  char a[] = "a.b.txt", b[] = ".profile", c[] = "noext", d[] = "dir.d/file.def";
  EXPECT_STREQ(get_file_ext(a, '.'), "txt");
  EXPECT_STREQ(get_file_ext(b, '.'), ".profile") << "the first character is never the separator";
  EXPECT_STREQ(get_file_ext(c, '.'), "noext");
  EXPECT_STREQ(get_file_ext(d, '.'), "def");
}

TEST(Comparators, AscendingOrderAndSixCharacterTexts) {
  struct Case {
    const char *a, *b;
    int expected;
  };
  // Comparison ignores case and stops after six characters or at the end of the shorter text,
  // which is why "AB" equals "ABC" and the empty text equals "x".
  const Case texts[] = {
      {"abcdefX", "ABCDEFY", 0}, {"AB", "ABC", 0}, {"abc", "abd", -1}, {"b", "A", 1}, {"", "x", 0},
  };
  for (const auto &c : texts) EXPECT_EQ(compare_string(c.a, c.b), c.expected) << c.a << " vs " << c.b;

  int ints[] = {3, -1, 2};
  std::qsort(ints, 3, sizeof(int), compare_int);
  EXPECT_EQ(ints[0], -1);
  EXPECT_EQ(ints[2], 3);
  unsigned us[] = {0xFFFFFFFFu, 1u};
  std::qsort(us, 2, sizeof(unsigned), compare_unsigned);
  EXPECT_EQ(us[0], 1u) << "unsigned, so the largest word sorts last";
  float fs[] = {2.5f, -1.5f};
  std::qsort(fs, 2, sizeof(float), compare_float);
  EXPECT_EQ(fs[0], -1.5f);
  // Differences below 1 must still order the values: -1e-10 cut to an int would be 0 and tie with
  // 0.0.
  double ds[] = {1e10, -1e-10, 0.0};
  std::qsort(ds, 3, sizeof(double), compare_double);
  EXPECT_EQ(ds[0], -1e-10);
  EXPECT_EQ(ds[2], 1e10);
}
