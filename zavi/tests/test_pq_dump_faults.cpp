// The statistics dump on a full disk: a child process whose file size limit
// cuts the dump short answers PQ_ERR_NOCONN, and the dump written before
// stays in place, byte for byte, and restores. And a dumping process killed
// at any moment leaves the old dump or the new one, never a mix.
#include <chrono>
#include <csignal>
#include <random>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pq_en50160.h"
#include "trigger_fixture.h"

using namespace trigtest;

namespace {

std::string Contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using DumpFaults = Triggers;

TEST_F(DumpFaults, FullDiskAnswersMinusOneAndKeepsThePreviousDump)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 1, 1));
    capability_spec_t max{};
    max.ch = static_cast<int32_t>(src);
    max.cap = CAP_MAX;
    max.flags = STATF_PERSIST;
    max.free_interval = 600;
    max.bufsize = 2000; // 40 kB of values: more than the disk takes below
    uint32_t id = 0;
    ASSERT_EQ(Register(max, &id), 0);
    stat_of(id)->minmax = 42.5;
    ASSERT_EQ(stat_dump(), 0);
    const std::string dir = root + "/data/cv2zavi_dump";
    const std::string lst = Contents(dir + "/dump.lst"), dat = Contents(dir + "/dump.dat");
    ASSERT_EQ(lst.size(), 12u);
    ASSERT_GT(dat.size(), 40000u);

    stat_of(id)->minmax = 99.5; // a new dump would differ
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN); // a full disk is a failing write, not a signal
        rlimit limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(stat_dump() == PQ_ERR_NOCONN ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut dump must answer PQ_ERR_NOCONN";
    EXPECT_EQ(Contents(dir + "/dump.lst"), lst);
    EXPECT_EQ(Contents(dir + "/dump.dat"), dat);
    EXPECT_FALSE(std::ifstream(dir + "/dump.dat.tmp").good()) << "the cut file is removed";

    // The previous dump restores: its maximum comes back.
    ASSERT_EQ(do_release_resource(id), 0);
    ASSERT_EQ(do_release_resource(src), 0);
    stat_restore();
    bool restored = false;
    for (uint32_t n = cap_hash_next_id(0); n != 0; n = cap_hash_next_id(n)) {
        stat_t *s = stat_of(n);
        if (s != nullptr && s->minmax == 42.5)
            restored = true;
    }
    EXPECT_TRUE(restored);
    stat_sig_clear();
}

// The maximum this dump carries, and that every one of its values is the
// same (a record from one dump only); NaN when not exactly one statistic
// came back.
static double RestoredMaximum(int bufsize)
{
    stat_restore();
    int found = 0;
    double maximum = NAN;
    for (uint32_t n = cap_hash_next_id(0); n != 0; n = cap_hash_next_id(n)) {
        stat_t *s = stat_of(n);
        if (s == nullptr)
            continue;
        found++;
        maximum = s->minmax;
        if (s->rb->bufsize != bufsize)
            return NAN;
        for (int i = 0; i < bufsize; i++)
            if (s->rb->data[i].value != maximum)
                return NAN;
    }
    stat_sig_clear();
    return found == 1 ? maximum : NAN;
}

TEST_F(DumpFaults, KilledDumpLeavesTheOldOrTheNewStatistics)
{
    const int bufsize = 50000; // a dump of 1 MB that takes a while
    auto dump_with = [&](double maximum) {
        uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 1, 1));
        capability_spec_t max{};
        max.ch = static_cast<int32_t>(src);
        max.cap = CAP_MAX;
        max.flags = STATF_PERSIST;
        max.free_interval = 600;
        max.bufsize = bufsize;
        uint32_t id = 0;
        EXPECT_EQ(Register(max, &id), 0);
        stat_t *s = stat_of(id);
        s->minmax = maximum;
        for (int i = 0; i < bufsize; i++)
            s->rb->data[i].value = maximum;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(stat_dump(), 0);
        return std::chrono::steady_clock::now() - start;
    };
    auto took = dump_with(1.0);
    ReleaseAll();
    ASSERT_EQ(RestoredMaximum(bufsize), 1.0);
    ReleaseAll();
    long span_us = std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 3 / 2 + 100;

    std::mt19937 random(12345);
    int old_seen = 0, new_seen = 0;
    for (int round = 0; round < 50; round++) {
        dump_with(1.0); // the old dump
        ReleaseAll();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dump_with(2.0); // the new one, cut short somewhere
            _exit(0);
        }
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, span_us)(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        double maximum = RestoredMaximum(bufsize);
        ASSERT_TRUE(maximum == 1.0 || maximum == 2.0) << "round " << round << ": a mix or nothing";
        (maximum == 1.0 ? old_seen : new_seen)++;
        ReleaseAll();
    }
    RecordProperty("old", old_seen);
    RecordProperty("new", new_seen);
}

// Each state the renames of a complete dump can be cut in: the new dump
// comes back; before the index is ready, the old one.
TEST_F(DumpFaults, EveryCutOfTheRenamesRestoresOneWholeDump)
{
    const std::string dir = root + "/data/cv2zavi_dump";
    auto dump_with = [&](double maximum) {
        uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 1, 1));
        capability_spec_t max{};
        max.ch = static_cast<int32_t>(src);
        max.cap = CAP_MAX;
        max.flags = STATF_PERSIST;
        max.free_interval = 600;
        max.bufsize = 6;
        uint32_t id = 0;
        EXPECT_EQ(Register(max, &id), 0);
        stat_t *s = stat_of(id);
        s->minmax = maximum;
        for (int i = 0; i < 6; i++)
            s->rb->data[i].value = maximum;
        EXPECT_EQ(stat_dump(), 0);
        ReleaseAll();
        return std::make_pair(Contents(dir + "/dump.lst"), Contents(dir + "/dump.dat"));
    };
    const auto old_pair = dump_with(1.0), new_pair = dump_with(2.0);
    struct File { const char *name; const std::string *bytes; };
    struct Case { const char *state; std::vector<File> files; double expected; };
    const Case cases[] = {
        {"new pair written, not ready",
         {{"dump.lst", &old_pair.first}, {"dump.dat", &old_pair.second},
          {"dump.lst.tmp", &new_pair.first}, {"dump.dat.tmp", &new_pair.second}}, 1.0},
        {"index ready", {{"dump.lst", &old_pair.first}, {"dump.dat", &old_pair.second},
          {"dump.lst.ready", &new_pair.first}, {"dump.dat.tmp", &new_pair.second}}, 2.0},
        {"old index removed", {{"dump.dat", &old_pair.second},
          {"dump.lst.ready", &new_pair.first}, {"dump.dat.tmp", &new_pair.second}}, 2.0},
        {"records renamed", {{"dump.dat", &new_pair.second}, {"dump.lst.ready", &new_pair.first}}, 2.0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(system(("rm -f " + dir + "/*").c_str()), 0);
        for (const File &f : c.files)
            std::ofstream(dir + "/" + f.name, std::ios::binary) << *f.bytes;
        EXPECT_EQ(RestoredMaximum(6), c.expected) << c.state;
        ReleaseAll();
        // A dump taken after such a cut is whole as well.
        for (const File &f : c.files)
            std::ofstream(dir + "/" + f.name, std::ios::binary) << *f.bytes;
        dump_with(3.0);
        EXPECT_EQ(RestoredMaximum(6), 3.0) << c.state;
        ReleaseAll();
    }
}

} // namespace
