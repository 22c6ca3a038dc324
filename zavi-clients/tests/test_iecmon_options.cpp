/*
 * Covers the command line of iecmon and the date and time parser. CommandLine::parse() builds an
 * argv, runs iecmon_parse_command_line and keeps both output streams; the tests then read the
 * settings from the program's globals. The ParseDateTime tests call parse_date_time directly and
 * check how many tokens it used, the access mode and the resulting time.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "iecmon.h"
#include "iecmon_fixture.h"

namespace {

class CommandLine : public IecmonTest {
protected:
    /* Returns the exit status, or -1 when the program goes on. */
    /* The settings point into the arguments, which live as long as the test. */
    int parse(std::vector<std::string> given)
    {
        args = std::move(given);
        args.insert(args.begin(), "iecmon");
        std::vector<char *> argv;
        // The pointers are collected after the program name has been inserted, since the insertion
        // moves the strings. The closing null pointer is what argv must end with.
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int ret = iecmon_parse_command_line(static_cast<int>(args.size()), argv.data());
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return ret;
    }
    std::string out, err;
    std::vector<std::string> args;
};

TEST_F(CommandLine, PrecisionSetsTheValueFormat)
{
    struct Case {
        const char *arg;
        int length, precision;
    };
    // The length is integral places plus the point plus decimals, so "5.5" gives 5 + 1 + 5 = 11.
    // With no decimals the point goes too, and "3" gives 3. A missing or zero integral part counts
    // as one place: ".3" gives 1 + 1 + 3 = 5 and "0.0" gives 1.
    const Case cases[] = {{"3", 3, 0}, {".3", 5, 3}, {"5.5", 11, 5}, {"0.0", 1, 0}, {"15.15", 31, 15}, {"2.0", 2, 0}};
    for (const auto &c : cases) {
        ASSERT_EQ(parse({"-p", c.arg}), -1) << c.arg;
        EXPECT_EQ(value_length, c.length) << c.arg;
        EXPECT_EQ(value_precision, c.precision) << c.arg;
        // Puts the default 5.5 back, so that a case cannot pass on the values of the one before
        // and the final parse without options finds 11 and 5.
        value_integral = value_precision = 5;
    }
    ASSERT_EQ(parse({}), -1);
    EXPECT_EQ(value_length, 11);
    EXPECT_EQ(value_precision, 5);
}

TEST_F(CommandLine, InvalidValuesEndWithUsageAndStatusOne)
{
    struct Case {
        std::vector<std::string> args;
        const char *message;
    };
    // Both parts of -p may go up to 15, so 16 is refused on either side. The message names the
    // short option even when the long one was given, and -t refuses text left over after a valid
    // time.
    const std::vector<Case> cases = {
        {{"-p", "16.2"}, "Invalid value \"16.2\" for option \"-p\"\n"},
        {{"-p", "2.16"}, "Invalid value \"2.16\" for option \"-p\"\n"},
        {{"-p", "3."}, "Invalid value \"3.\" for option \"-p\"\n"},
        {{"-p", "."}, "Invalid value \".\" for option \"-p\"\n"},
        {{"-p", "-1"}, "Invalid value \"-1\" for option \"-p\"\n"},
        {{"-f", "0"}, "Invalid value \"0\" for option \"-f\"\n"},
        {{"-f", "10x"}, "Invalid value \"10x\" for option \"-f\"\n"},
        {{"--time=yesterday"}, "Invalid value \"yesterday\" for option \"-t\"\n"},
        {{"-t", "2005-06-01 12:00:00 x"}, "Invalid value \"2005-06-01 12:00:00 x\" for option \"-t\"\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parse(c.args), 1) << c.message;
        EXPECT_EQ(err, c.message);
        // rfind with position 0 can match at the start alone, so this tests that the output begins
        // with the usage.
        EXPECT_EQ(out.rfind("usage: iecmon [opt]\n", 0), 0u);
    }
    // An unknown option, a stray argument and an option without its value also end with status 1.
    EXPECT_EQ(parse({"-x"}), 1);
    EXPECT_EQ(out.rfind("usage: iecmon [opt]\n", 0), 0u);
    EXPECT_EQ(parse({"extra"}), 1);
    EXPECT_EQ(parse({"-i"}), 1);
}

TEST_F(CommandLine, HelpPrintsTheUsageAndEndsWithZero)
{
    ASSERT_EQ(parse({"--help"}), 0);
    EXPECT_EQ(out.rfind("usage: iecmon [opt]\n  options:\n    -h , --help\n"
                        "    -i filename, --input=filename input filename; default: iecmon.in\n",
                        0),
              0u);
    EXPECT_NE(out.find("                                  Default: 5.5\n"), std::string::npos);
    EXPECT_NE(out.find("set update frequency in ms; default: 100ms\n"), std::string::npos);
    EXPECT_NE(out.find("(redirect when in display mode!)\n"), std::string::npos);
    EXPECT_EQ(parse({"-h"}), 0);
}

TEST_F(CommandLine, ReadsTheOtherSettings)
{
    ASSERT_EQ(parse({"-i", "other.in", "-d", "-f", "250", "-q", "-v", "--time=2005-06-01 12:00"}), -1);
    EXPECT_STREQ(input_filename, "other.in");
    EXPECT_EQ(display_output, 1);
    EXPECT_EQ(update_frequency, 250);
    EXPECT_EQ(quiet, 1);
    EXPECT_EQ(verbose, 1);
    EXPECT_EQ(command_line_date_time_acc, ACC_TIME);
    EXPECT_EQ(command_line_date_time.sec, 1117627200);
}

/* Seconds of today's midnight, UTC, computed apart from the code. */
static long today_midnight()
{
    time_t now = time(nullptr);
    // Unix time counts 86400 seconds to a day, so the remainder is the time since midnight UTC.
    return static_cast<long>(now - now % 86400);
}

struct DateCase {
    std::vector<std::string> tokens;
    int used;
    int32_t acc;
    long sec; /* -1: now + offset, checked separately */
};

TEST(ParseDateTime, ReadsEachFormAndTellsHowManyTokensItUsed)
{
    long midnight = today_midnight();
    // A token after the date is used only if it reads as a time of day. In "2005-06-01 0 3" the 0
    // is left for the next field, one token is used and the time is midnight. "12:00:30" without a
    // date means today: 12 * 3600 + 30 = 43230 seconds after midnight.
    const std::vector<DateCase> cases = {
        {{"2005-06-01", "12:00:00", "0"}, 2, ACC_TIME, 1117627200},
        {{"2005-06-01", "12:00", "0"}, 2, ACC_TIME, 1117627200},
        {{"2005-06-01", "0", "3"}, 1, ACC_TIME, 1117584000},
        {{"2005-06-01"}, 1, ACC_TIME, 1117584000},
        {{"12:00:30", "0"}, 1, ACC_TIME, midnight + 43230},
        {{"12:00", "0"}, 1, ACC_TIME, midnight + 43200},
        {{"12:00"}, 1, ACC_TIME, midnight + 43200},
    };
    for (const auto &c : cases) {
        // parse_date_time takes writable tokens, and the table is const.
        std::vector<std::string> copy = c.tokens;
        std::vector<char *> toks;
        for (auto &t : copy)
            toks.push_back(t.data());
        int pos = 0;
        int32_t acc = -1;
        // The 7 shows that the nanoseconds are cleared rather than left as they were.
        timestamp_t t = {0, 7};
        ASSERT_EQ(parse_date_time(toks.data(), static_cast<int>(toks.size()), &pos, &acc, &t), 0) << c.tokens[0];
        EXPECT_EQ(pos, c.used) << c.tokens[0];
        EXPECT_EQ(acc, c.acc) << c.tokens[0];
        EXPECT_EQ(t.sec, c.sec) << c.tokens[0];
        EXPECT_EQ(t.ns, 0u);
    }
}

TEST(ParseDateTime, AnIntegerIsAnOffsetFromNowAndZeroMeansContinue)
{
    struct Case {
        const char *token;
        int offset;
        int32_t acc;
    };
    // Zero still yields the current time, but with ACC_CONTINUE instead of ACC_TIME.
    const Case cases[] = {{"0", 0, ACC_CONTINUE}, {"-60", -60, ACC_TIME}, {"3600", 3600, ACC_TIME}};
    for (const auto &c : cases) {
        std::string tok = c.token;
        std::string next = "5";
        char *toks[] = {tok.data(), next.data()};
        int pos = 0;
        int32_t acc = -1;
        timestamp_t t;
        // The clock may tick during the call, so the expected time is bracketed by readings before
        // and after it.
        time_t before = time(nullptr);
        ASSERT_EQ(parse_date_time(toks, 2, &pos, &acc, &t), 0) << c.token;
        time_t after = time(nullptr);
        EXPECT_EQ(pos, 1);
        EXPECT_EQ(acc, c.acc) << c.token;
        EXPECT_GE(t.sec, before + c.offset);
        EXPECT_LE(t.sec, after + c.offset);
    }
}

TEST(ParseDateTime, RefusesWhatIsNoTime)
{
    for (const char *bad : {"noon", "12:00x", "2005-13-01x", "1.5"}) {
        std::string tok = bad;
        char *toks[] = {tok.data()};
        int pos = 0;
        int32_t acc;
        timestamp_t t;
        EXPECT_EQ(parse_date_time(toks, 1, &pos, &acc, &t), -1) << bad;
    }
    int pos = 0;
    int32_t acc;
    timestamp_t t;
    testing::internal::CaptureStderr();
    // An empty token list is refused with a message instead of being read.
    EXPECT_EQ(parse_date_time(nullptr, 0, &pos, &acc, &t), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "parse_date_time(): *tok==NULL!\n");
}

} // namespace
