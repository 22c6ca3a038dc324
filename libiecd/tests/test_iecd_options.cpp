/*
 * Checks the command-line side of the library: parse_options fills a cmd_options_t from an
 * argument list, then check_options_client or check_options_dump judges or completes the filled
 * record. Tests build their arguments through Argv, so the record's text pointers are looked at
 * while the Argv is still alive. Both checks are run only after a parse that returned 0.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "libiecd.h"

namespace {

/* getopt wants writable argument texts. */
struct Argv {
    // The pointers lead into the strings of store, so they are collected only once store has its
    // final content. Adding to store later, or copying an Argv, would leave ptrs pointing at the
    // wrong strings.
    explicit Argv(std::vector<std::string> args) : store(std::move(args))
    {
        for (auto &s : store)
            ptrs.push_back(s.data());
        // argv ends with a null pointer by convention; argc() leaves it out, so {"client"} gives
        // two pointers but a count of 1.
        ptrs.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(ptrs.size()) - 1; }
    char **argv() { return ptrs.data(); }
    std::vector<std::string> store;
    std::vector<char *> ptrs;
};

TEST(ParseOptions, WithoutOptionsUsesTheDefaultSocket)
{
    // The default path is expected with PQ_ROOT absent; the removal lasts for the rest of the
    // process.
    unsetenv("PQ_ROOT");
    Argv a({"client"});
    cmd_options_t opt;
    ASSERT_EQ(parse_options(a.argc(), a.argv(), &opt), 0);
    EXPECT_STREQ(opt.local, "/tmp/pq_sock");
    EXPECT_EQ(opt.port, 0);
    EXPECT_EQ(opt.ip, nullptr);
    EXPECT_EQ(check_options_client(&opt), 0);
}

TEST(ParseOptions, ReadsEveryOption)
{
    // 4294967295 is the largest 32-bit unsigned value, "-3" must be taken as the value of -n and
    // not as an option, and a second positional argument after the id is accepted.
    Argv a({"x", "-i", "127.0.0.1", "-p", "4711", "-t", "12:00", "-d", "2005-06-01", "-f", "4294967295", "-n",
            "-3", "42", "ignored"});
    cmd_options_t opt;
    ASSERT_EQ(parse_options(a.argc(), a.argv(), &opt), 0);
    EXPECT_STREQ(opt.ip, "127.0.0.1");
    EXPECT_EQ(opt.port, 4711);
    EXPECT_EQ(opt.local, nullptr);
    EXPECT_STREQ(opt.time, "12:00");
    EXPECT_STREQ(opt.date, "2005-06-01");
    EXPECT_EQ(opt.flags, 4294967295u);
    EXPECT_EQ(opt.number, -3);
    EXPECT_EQ(opt.id, 42u);
    EXPECT_EQ(check_options_client(&opt), -1);
}

TEST(ParseOptions, AcceptsOnlyOneKindOfAddress)
{
    struct Case {
        std::vector<std::string> args;
        int expected;
    };
    // An address is either -l alone or -p together with -i. Port 70000 is above the 16-bit limit
    // of 65535, and "1x" has a valid start but a trailing character.
    const Case cases[] = {
        {{"x", "-l", "/tmp/s"}, 0},
        {{"x", "-p", "5000", "-i", "10.0.0.1"}, 0},
        {{"x", "-p", "5000"}, -1},
        {{"x", "-i", "10.0.0.1"}, -1},
        {{"x", "-l", "/tmp/s", "-p", "5000"}, -1},
        {{"x", "-l", "/tmp/s", "-i", "10.0.0.1"}, -1},
        {{"x", "-l", "/tmp/s", "-p", "5000", "-i", "10.0.0.1"}, -1},
        {{"x", "-h"}, -1},
        {{"x", "-l"}, -1},
        {{"x", "-p", "port"}, -1},
        {{"x", "-p", "70000", "-i", "10.0.0.1"}, -1},
        {{"x", "-n", "1x"}, -1},
        {{"x", "seven"}, -1},
    };
    for (const auto &c : cases) {
        Argv a(c.args);
        cmd_options_t opt;
        EXPECT_EQ(parse_options(a.argc(), a.argv(), &opt), c.expected) << ::testing::PrintToString(c.args);
    }
}

TEST(CheckOptionsClient, RefusesEveryNonConnectionOption)
{
    const std::vector<std::vector<std::string>> refused = {
        {"x", "-t", "1"}, {"x", "-d", "1"}, {"x", "-f", "1"}, {"x", "-n", "1"}, {"x", "7"}};
    for (const auto &args : refused) {
        Argv a(args);
        cmd_options_t opt;
        ASSERT_EQ(parse_options(a.argc(), a.argv(), &opt), 0);
        EXPECT_EQ(check_options_client(&opt), -1) << ::testing::PrintToString(args);
    }
}

TEST(CheckOptionsDump, TimeOrDateSelectsTodaysMidnightUtc)
{
    Argv a({"x", "-t", "whatever"});
    cmd_options_t opt;
    ASSERT_EQ(parse_options(a.argc(), a.argv(), &opt), 0);
    // The start values differ from the expected results, so a value left unwritten is noticed.
    long sec = 1;
    int ns = 1, acc = 0;
    time_t before = time(nullptr);
    testing::internal::CaptureStdout();
    ASSERT_EQ(check_options_dump(&opt, &sec, &ns, &acc), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(acc, 1);
    EXPECT_EQ(ns, 0);
    EXPECT_EQ(sec % 86400, 0);
    // If midnight passes after before was taken, the difference turns negative and the bound still
    // holds.
    EXPECT_LE(before - sec, 86400);
    EXPECT_EQ(opt.number, 1);
    EXPECT_NE(printed.find(" 00:00:00 (" + std::to_string(sec) + ".000000000) flags= 0x00000000 id= 0\n"),
              std::string::npos)
        << printed;
}

TEST(CheckOptionsDump, WithoutTimeTakesNow)
{
    Argv a({"x", "-n", "5", "-f", "255", "9"});
    cmd_options_t opt;
    ASSERT_EQ(parse_options(a.argc(), a.argv(), &opt), 0);
    long sec = 0;
    int ns = 1, acc = 1;
    time_t before = time(nullptr);
    testing::internal::CaptureStdout();
    check_options_dump(&opt, &sec, &ns, &acc);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(acc, 0);
    EXPECT_GE(sec, before);
    // Two seconds of slack allow the clock to tick between the two readings.
    EXPECT_LE(sec, before + 2);
    EXPECT_EQ(opt.number, 5);
    EXPECT_NE(printed.find("flags= 0x000000ff id= 9\n"), std::string::npos) << printed;
}

} // namespace
