/*
 * Checks how lines of iecmon.in become capture entries in the program's global list.
 * parse_input_line handles one line and appends an entry when it is valid; parse_input reads a
 * file line by line and reports the number of the line that failed. The tests look at the result
 * through entries() and entry(), and call del_all_entries() where a count has to start from zero
 * again.
 */
#include <gtest/gtest.h>

#include <string>

#include "iecmon.h"
#include "iecmon_fixture.h"

namespace {

class InputFile : public IecmonTest {
protected:
    // The line is taken by value because parse_input_line wants a writable buffer; the copy leaves
    // the caller's literal untouched.
    int parse_line(std::string line) { return parse_input_line(line.data()); }
    int parse_file(const std::string &content, int *line)
    {
        write_file("iecmon.in", content);
        testing::internal::CaptureStderr();
        int ret = parse_input("iecmon.in", line);
        err = testing::internal::GetCapturedStderr();
        return ret;
    }
    std::string err;
};

TEST_F(InputFile, ReadsEveryFieldOfALine)
{
    // A date and a time of day are two tokens but one field, so this line has 13 tokens for 12
    // fields. The time is read as UTC: noon on 2005-06-01 is 1117627200.
    ASSERT_EQ(parse_line("U1 2005-06-01 12:00:00 1 3 4294967295 -2 5 6 7 100 8 600\n"), 0);
    ASSERT_EQ(entries(), 1);
    const capentry_t *ce = entry(0);
    EXPECT_STREQ(ce->label, "U1");
    EXPECT_EQ(ce->acc, ACC_TIME);
    EXPECT_EQ(ce->start.sec, 1117627200);
    EXPECT_EQ(ce->start.ns, 0u);
    EXPECT_EQ(ce->cs.ch, 1);
    EXPECT_EQ(ce->cs.cap, 3);
    EXPECT_EQ(ce->cs.flags, 4294967295u);
    EXPECT_EQ(ce->cs.subidx0, -2);
    EXPECT_EQ(ce->cs.subidx1, 5);
    EXPECT_EQ(ce->cs.free_start, 6);
    EXPECT_EQ(ce->cs.free_interval, 7);
    EXPECT_EQ(ce->cs.bufsize, 100);
    EXPECT_EQ(ce->cs.buftime, 8);
    EXPECT_EQ(ce->nSamples, 600);
    // The id, descriptor and thread are placeholders until read_data registers the capability.
    EXPECT_EQ(ce->id, 0u);
    EXPECT_EQ(ce->fd, -1);
    EXPECT_EQ(ce->thread_id, IECMON_NO_THREAD);
    EXPECT_EQ(ce->chId, nullptr);
}

TEST_F(InputFile, LineCases)
{
    struct Case {
        const char *line;
        int result;
        int entries_after;
    };
    // A bare 0 as time takes one token, so a full line has twelve. The numbers are bounded by 32
    // bits: 4294967296 is 2^32 and one too large even for an unsigned field. Blank lines succeed
    // without adding an entry.
    const Case cases[] = {
        {"U1 2005-06-01 0 3 0 0 0 0 0 100 0 10\n", 0, 1},
        {"7 2005-06-01 0 3 0 0 0 0 0 100 0 10\n", 0, 1},         /* no label */
        {"U1 0 0 3 0 0 0 0 0 100 0 -1 extra tokens\n", 0, 1},    /* extra tokens ignored */
        {"U1 0 0 3 0 0 0 0 0 100 0 10 # a comment\n", 0, 1},      /* trailing comment */
        {"U1 0 0 3 0 0 0 0 0 100 0 10", 0, 1},                    /* no line end */
        {"U1 0 0 3 0 0 0 0 0 100 0\n", -1, 0},                    /* eleven fields */
        {"U1 0 0 3 0 # 0 0 0 100 0 10\n", -1, 0},                 /* "#" among the fields */
        {"U1 0 0 3 0 0 0 0 0 100 0 10x\n", -1, 0},
        {"U1 0 0 3.5 0 0 0 0 0 100 0 10\n", -1, 0},
        {"U1 0 0 3 -1 0 0 0 0 100 0 10\n", -1, 0},                /* flags are unsigned */
        {"U1 0 0 3 0 0 0 0 0 4294967296 0 10\n", -1, 0},
        {"U1 soon 0 3 0 0 0 0 0 100 0 10\n", -1, 0},
        {"\n", 0, 0},
        {"   \t \n", 0, 0},
        {"", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parse_line(c.line), c.result) << c.line;
        EXPECT_EQ(entries(), c.entries_after) << c.line;
        // Without this the entries of earlier cases would add to entries_after.
        del_all_entries();
    }
}

TEST_F(InputFile, LabelsOfOtherEntriesAreKeptForChannelAndLink)
{
    ASSERT_EQ(parse_line("U1 0 0 3 0 0 0 0 0 100 0 10\n"), 0);
    // In third place U1 stands for the channel and in sixth place for the link. Only the names are
    // stored here, and ch stays 0, because the id of U1 is not known before it is registered.
    ASSERT_EQ(parse_line("P 0 U1 20 0 U1 0 0 0 100 0 10\n"), 0);
    const capentry_t *ce = entry(1);
    EXPECT_STREQ(ce->chId, "U1");
    EXPECT_STREQ(ce->linkId, "U1");
    EXPECT_EQ(ce->cs.ch, 0);
    EXPECT_EQ(ce->acc, ACC_CONTINUE);
    // Starting from 9 shows that find_id writes the entry's id, which is still 0 at this point.
    uint32_t id = 9;
    EXPECT_EQ(find_id("U1", &id), 0);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(find_id("U2", &id), -1);
}

TEST_F(InputFile, CommandLineTimeReplacesTheLinesTime)
{
    command_line_date_time_acc = ACC_CONTINUE;
    // The nanoseconds are set to 5 to show that they are dropped: the entry starts at a full
    // second.
    command_line_date_time = timestamp_t{1000, 5};
    ASSERT_EQ(parse_line("U1 2005-06-01 0 3 0 0 0 0 0 100 0 10\n"), 0);
    EXPECT_EQ(entry(0)->acc, ACC_CONTINUE);
    EXPECT_EQ(entry(0)->start.sec, 1000);
    EXPECT_EQ(entry(0)->start.ns, 0u);
}

TEST_F(InputFile, FileWithCommentsBlankLinesAndNoFinalLineEnd)
{
    int line = -1;
    ASSERT_EQ(parse_file("# voltages\n"
                         "U1 0 0 3 2 0 0 0 0 100 0 10\n"
                         "\n"
                         "# frequency\n"
                         "F 0 0 7 0 0 0 0 0 100 0 -1",
                         &line),
              0)
        << err;
    ASSERT_EQ(entries(), 2);
    EXPECT_STREQ(entry(0)->label, "U1");
    EXPECT_STREQ(entry(1)->label, "F");
    EXPECT_EQ(entry(1)->nSamples, -1);
}

TEST_F(InputFile, FailingLineIsNamedCountedFromOne)
{
    int line = 0;
    EXPECT_EQ(parse_file("# header\nU1 0 0 3 0 0 0 0 0 100 0 10\nU2 0 0 3 0 0 0 0 0 100 0\nU3 0 0 3 0 0 0 0 0 100 0 1\n",
                         &line),
              -1);
    EXPECT_EQ(line, 3);
}

TEST_F(InputFile, OverlongLineIsRefusedWhole)
{
    // The fields at the front are valid and just blanks follow, so a reader that cut the line off
    // would accept it.
    std::string longline = "U1 0 0 3 0 0 0 0 0 100 0 10" + std::string(3000, ' ') + "\n";
    int line = 0;
    EXPECT_EQ(parse_file("U0 0 0 3 0 0 0 0 0 100 0 10\n" + longline, &line), -1);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(err, "Line 2 of \"iecmon.in\" is longer than 2047 bytes.\n");

    /* A line that just fits is read. */
    std::string fits = "U1 0 0 3 0 0 0 0 0 100 0 10";
    // The limit of 2047 bytes includes the line end: 2046 characters plus "\n".
    fits += std::string(2046 - fits.size(), ' ') + "\n";
    del_all_entries();
    EXPECT_EQ(parse_file(fits, &line), 0) << err;
    EXPECT_EQ(entries(), 1);
}

TEST_F(InputFile, MissingFileFailsAtLineZero)
{
    int line = 5;
    EXPECT_EQ(parse_input("absent.in", &line), -1);
    EXPECT_EQ(line, 0);
}

} // namespace
