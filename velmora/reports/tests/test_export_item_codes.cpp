// The text forms of the export item codes, both directions, as the item list
// file stores them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reports/export_item_codes.h"

// Table-driven checks of the converters between the numeric item codes and their texts. Reading an
// unknown text yields -1, and writing a code without a name leaves the caller's buffer as it was.
// The three families differ in strictness: file type names must match in full, evaluation set
// names are written at a fixed width, and preparation names are recognised by how they begin.
// Reading and writing are not exact inverses, so a change to one direction has to be checked
// against both tables.
TEST(ExportItemCodes, FileTypeNamesReadExactly) {
  const struct {
    const char *text;
    int code;
  } cases[] = {{"TD", 1},   {"TL", 2},  {"TSH", 3},  {"CUT", 4}, {"TVS", 5}, {"MW", 6},   {"TRG", 7},
               {"TN", 8},   {"RND", 9}, {"M40", 11}, {"TD ", -1}, {"td", -1}, {"EN", -1}, {"", -1},
               {"TSHX", -1}, {"T", -1}};
  for (const auto &c : cases) EXPECT_EQ(Convert_String_to_File_type(c.text), c.code) << "[" << c.text << "]";
}

// Code 0 writes "EN" although reading "EN" gives -1, so this table is deliberately not the reading
// table reversed.
TEST(ExportItemCodes, FileTypeCodesWriteTheirNames) {
  const struct {
    int code;
    const char *name;
  } cases[] = {{0, "EN"}, {1, "TD"}, {2, "TL"},  {3, "TSH"}, {4, "CUT"}, {5, "TVS"},
               {6, "MW"}, {7, "TRG"}, {8, "TN"}, {9, "RND"}, {11, "M40"}};
  for (const auto &c : cases) {
    char text[8] = "?";
    // The display text may be passed as nullptr when just the short name is wanted.
    EXPECT_EQ(convert_File_type_to_string(c.code, text, nullptr), 0);
    EXPECT_STREQ(text, c.name) << c.code;
  }
  for (int code : {10, 12, -1}) {
    char text[8] = "keep", display[32] = "keep";
    convert_File_type_to_string(code, text, display);
    EXPECT_STREQ(text, "keep") << code;
    EXPECT_STREQ(display, "keep") << code;
  }
}

// One blank on each side of eval_rms is accepted, while eval_none padded to fifteen characters is
// refused, so blanks are not ignored uniformly.
TEST(ExportItemCodes, EvaluationSetNamesRead) {
  const struct {
    const char *text;
    int code;
  } cases[] = {{"eval_none", 0},        {"eval_none      ", -1}, {" eval_rms ", 4},     {"eval_rms", 4},
               {"eval_protocol", 1},    {"eval_ober", 2},        {"eval_flicker", 3},   {"eval_unsym", 5},
               {"eval_freq", 6},        {"eval_osc", 7},         {"eval_event", 8},     {"eval_rundst", 9},
               {"eval_trans", 10},      {"eval_intharm", 11},    {"eval_over_under", 12}, {"eval_m40", 13},
               {"eval_rt", -1},         {"EVAL_RMS", -1},        {"", -1}};
  for (const auto &c : cases) EXPECT_EQ(Convert_String_to_Eval_set(c.text), c.code) << "[" << c.text << "]";
}

TEST(ExportItemCodes, EvaluationSetCodesWriteFifteenCharacters) {
  char out[32];
  // The zeroed buffer ends the text after the fifteen characters, whether or not the converter
  // adds a terminator.
  std::memset(out, 0, sizeof out);
  Convert_Eval_set_to_string(12, out);
  EXPECT_EQ(std::string(out), "eval_over_under");
  std::memset(out, 0, sizeof out);
  Convert_Eval_set_to_string(4, out);
  EXPECT_EQ(std::string(out), "eval_rms       ");
  std::memset(out, 0, sizeof out);
  // Code 15 has a written form, yet "eval_rt" reads back as -1.
  Convert_Eval_set_to_string(15, out);
  EXPECT_EQ(std::string(out), "eval_rt        ");
  std::memset(out, 'z', 20);
  out[20] = '\0';
  Convert_Eval_set_to_string(18, out);
  Convert_Eval_set_to_string(-1, out);
  EXPECT_EQ(std::string(out), std::string(20, 'z')) << "codes outside 0 .. 17 write nothing";
}

// Names that share a beginning make the order of comparison matter: "pq" falls back to "p" and
// gives 5, but "pxt" must give 4 and "day_xtmin" 20 rather than 17.
TEST(ExportItemCodes, PreparationNamesReadByPrefix) {
  const struct {
    const char *text;
    int code;
  } cases[] = {{"xt", 0},
               {"fftbar(5, 1)", 1},
               {"pxt", 4},
               {"p", 5},
               {"pq", 5},
               {"pxbar", 6},
               {"bar", 7},
               {"max_bar", 8},
               {"fftleistung_real", 9},
               {"fftleistung_imag", 10},
               {"symetrbar_mitsyst", 11},
               {"symetrbar_nullsyst", 12},
               {"symetrbar_gegensyst", 13},
               {"rms_bar", 14},
               {"phasor", 15},
               {"day_xt", 17},
               {"day_bar", 18},
               {"abgang_bar", 19},
               {"day_xtmin", 20},
               {"day_xtmax", 21},
               {"digxt", -1},
               {"", -1},
               {"XT", -1}};
  for (const auto &c : cases) EXPECT_EQ(Convert_String_to_Eval_prep(c.text), c.code) << "[" << c.text << "]";
}

TEST(ExportItemCodes, PreparationCodesWriteNameAndMessageNumber) {
  char out[32];
  std::memset(out, ' ', sizeof out - 1);
  out[sizeof out - 1] = '\0';
  EXPECT_EQ(Convert_Eval_prep_to_string(15, out), 57017);  // message 56.017
  // Seven characters are compared to show that a blank, not a terminator, follows the six letters
  // of the name.
  EXPECT_EQ(std::string(out, 7), "phasor ");
  std::memset(out, ' ', sizeof out - 1);
  EXPECT_EQ(Convert_Eval_prep_to_string(20, out), 57033);
  EXPECT_EQ(std::string(out, 10), "day_xtmin ");
  for (int code : {2, 3, 22, -1}) {
    std::memset(out, ' ', sizeof out - 1);
    EXPECT_EQ(Convert_Eval_prep_to_string(code, out), 0) << code;
    EXPECT_EQ(std::string(out), std::string(sizeof out - 1, ' ')) << code;
  }
  // Every written name reads back as its own code, except the digital series.
  for (int code = 0; code < kEvalPrepCodes; code++) {
    char name[32] = {};
    // A return of 0 marks a code without a name, as for 2 and 3, so there is nothing to read back.
    if (Convert_Eval_prep_to_string(code, name) == 0) continue;
    EXPECT_EQ(Convert_String_to_Eval_prep(name), code == 16 ? -1 : code) << name;
  }
}
