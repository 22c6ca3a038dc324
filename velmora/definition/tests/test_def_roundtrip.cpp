// The round trip of definition files against an independent writer and
// reader (Python): no value is lost, cut or replaced by a template default,
// and a file written and read again is written byte for byte the same.
#include <gtest/gtest.h>

#include "definition/def_file.h"
#include "definition_fixture.h"

TEST_F(DefinitionTest, RoundTripAgainstAnIndependentReader) {
  for (int seed = 1; seed <= 12; seed++) {
    std::string args = std::to_string(seed) + " " + shell_quote(file("ini.def")) + " " + shell_quote(file("in.def")) +
                       " " + shell_quote(file("expected.json"));
    run_python("../../definition/tests/def_roundtrip.py", "write " + args);
    ASSERT_EQ(read_def(file("in.def").c_str(), 0, 0, 0), 0) << seed;
    ASSERT_GT(write_def(file("out.def").c_str(), 0, 1), 0) << seed;
    EXPECT_EQ(run_python("../../definition/tests/def_roundtrip.py",
                         "check " + shell_quote(file("expected.json")) + " " + shell_quote(file("out.def"))),
              "ok\n")
        << "seed " << seed;
    ASSERT_EQ(read_def(file("out.def").c_str(), 0, 0, 0), 0) << seed;
    ASSERT_GT(write_def(file("again.def").c_str(), 0, 1), 0) << seed;
    EXPECT_TRUE(same_files(file("out.def"), file("again.def"))) << "seed " << seed;
  }
}
