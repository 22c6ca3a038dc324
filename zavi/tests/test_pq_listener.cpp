// Command-line rules and the base-name comparison of the instance check.
#include <gtest/gtest.h>

#include <list>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "pq_listener.h"

// The options point into the argument texts, so those outlive the test.
static std::list<std::vector<std::string>> kept_args;

// Builds the argument vector the way main receives it: program name first, a null pointer after
// the last text, and a count that leaves the null out. The texts move into a list because adding
// later entries to a list does not relocate the ones already there, so pointers stored in o by an
// earlier call stay valid.
static int parse(std::vector<std::string> args, cmd_options_t *o)
{
    args.insert(args.begin(), "pq_cv2_zavi");
    kept_args.push_back(std::move(args));
    std::vector<char *> argv;
    for (auto &a : kept_args.back())
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_options(static_cast<int>(argv.size()) - 1, argv.data(), o);
}

// The same o is reused without being cleared, and it starts uninitialised. parse_options therefore
// has to write every field checked here: after "-l /run/x" the port line must bring local back to
// a null pointer.
TEST(Options, ValidCombinations)
{
    cmd_options_t o;
    EXPECT_EQ(parse({}, &o), 0);
    EXPECT_STREQ(o.local, "/tmp/pq_sock");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.fork, 1);

    EXPECT_EQ(parse({"-l", "/run/x", "-d", "-f"}, &o), 0);
    EXPECT_STREQ(o.local, "/run/x");
    EXPECT_EQ(o.debug, 1);
    EXPECT_EQ(o.fork, 0);

    EXPECT_EQ(parse({"-p", "4000", "-i", "127.0.0.1"}, &o), 0);
    EXPECT_EQ(o.local, nullptr);
    EXPECT_EQ(o.port, 4000);
    EXPECT_STREQ(o.ip, "127.0.0.1");

    // 70000 is 65536 + 4464, so the port that comes out is 4464 and the call still succeeds.
    EXPECT_EQ(parse({"-p", "70000"}, &o), 0);
    EXPECT_EQ(o.port, 70000 & 0xFFFF); // kept in 16 bits
}

// A socket path excludes both a port and an address, and an address needs a port other than zero.
// On such a conflict the call returns -1 and restores the path, port and address defaults, while
// debug and fork keep what was read so far. In the last case -f stands after the unknown letter,
// so fork stays 1.
TEST(Options, InvalidCombinationsFallBackToTheDefaultsKeepingDebugAndFork)
{
    struct Case { std::vector<std::string> args; int debug; int fork; };
    const Case cases[] = {
        {{"-d", "-l", "/a", "-p", "1"}, 1, 1},
        {{"-f", "-l", "/a", "-i", "1.2.3.4"}, 0, 0},
        {{"-i", "1.2.3.4"}, 0, 1},
        {{"-i", "1.2.3.4", "-p", "0"}, 0, 1},
        {{"-d", "-x", "-f"}, 1, 1}, // parsing stops at the unknown letter
    };
    for (const auto &c : cases) {
        cmd_options_t o;
        EXPECT_EQ(parse(c.args, &o), -1) << c.args.size();
        EXPECT_STREQ(o.local, "/tmp/pq_sock");
        EXPECT_EQ(o.port, 0);
        EXPECT_EQ(o.ip, nullptr);
        EXPECT_EQ(o.debug, c.debug);
        EXPECT_EQ(o.fork, c.fork);
    }
}

// The value of PQ_ROOT is put in front of the default path. The environment belongs to the whole
// process, so the variable is removed at the end; left in place, it would change the default path
// other tests expect.
TEST(Options, DefaultSocketFollowsTheRootDirectory)
{
    setenv("PQ_ROOT", "/srv/test", 1);
    cmd_options_t o;
    EXPECT_EQ(parse({}, &o), 0);
    EXPECT_STREQ(o.local, "/srv/test/tmp/pq_sock");
    unsetenv("PQ_ROOT");
}

// A help text counts only where an option may stand. As the value of -l or -i, or after "--", it
// is plain data and must not bring up the usage.
TEST(Options, UsageIsAskedByHelpOptionsOnly)
{
    struct Case { std::vector<std::string> args; bool usage; };
    const Case cases[] = {
        {{"-h"}, true},
        {{"--help"}, true},
        {{"-d", "-f", "--help"}, true},
        {{}, false},
        {{"-l", "-h"}, false}, // a socket path, not an option
        {{"-p", "4000", "-i", "--help"}, false},
        {{"--", "-h"}, false},
        {{"-x"}, false}, // other invalid lines keep the fallback to the defaults
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "pq_cv2_zavi");
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(wants_usage(static_cast<int>(args.size()), argv.data()), c.usage) << c.args.size();
    }
}

// The text is cut at the first blank before the last slash is looked for, so "/a/b c/d" gives "b"
// and not "d". A size of 4 leaves room for three letters and the terminator: "abcdef" becomes
// "abc" with result -1, still a terminated string.
TEST(InstanceCheck, BaseNameOfTheFirstWord)
{
    struct Case { const char *name; int size; const char *expected; int result; };
    const Case cases[] = {
        {"/usr/bin/pq_cv2_zavi", 128, "pq_cv2_zavi", 0},
        {"./pq_cv2_zavi -f -d", 128, "pq_cv2_zavi", 0},
        {"pq_cv2_zavi", 128, "pq_cv2_zavi", 0},
        {"/a/b c/d", 128, "b", 0},
        {"/x/abcdef", 4, "abc", -1},
        {"", 128, "", 0},
    };
    for (const auto &c : cases) {
        char buf[128];
        EXPECT_EQ(bname(c.name, buf, c.size), c.result) << c.name;
        EXPECT_STREQ(buf, c.expected) << c.name;
    }
}

TEST(InstanceCheck, CommandLineFilesCompareByBaseName)
{
    // mkstemp replaces the X letters in place, so this has to be a writable array.
    char path[] = "/tmp/pq_cmdline.XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char content[] = "/usr/local/bin/pq_cv2_zavi\0-f\0";
    // The content mimics a process command line, where each argument ends in a zero byte.
    // Subtracting one drops only the terminator the compiler adds to the literal; the zero byte
    // after -f is written.
    ASSERT_EQ(write(fd, content, sizeof content - 1), static_cast<ssize_t>(sizeof content - 1));
    close(fd);
    EXPECT_EQ(cmp_cmdline(path, "./pq_cv2_zavi"), 0);
    EXPECT_EQ(cmp_cmdline(path, "pq_cv2_zavix"), -1);
    EXPECT_EQ(cmp_cmdline("/nonexistent/cmdline", "pq_cv2_zavi"), -1);
    std::string longname = "/x/" + std::string(130, 'a');
    EXPECT_EQ(cmp_cmdline(path, longname.c_str()), -1);
    unlink(path);
}

// The result depends on what else runs on the machine, hence a name no other process is likely to
// carry.
TEST(InstanceCheck, ThisProcessIsAloneUnderItsName)
{
    char name[] = "zavi_tests_unique_name";
    char *argv[] = {name, nullptr};
    EXPECT_EQ(check_instance(1, argv), 0);
}
