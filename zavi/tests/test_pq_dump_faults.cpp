// The statistics dump on a full disk: a child process whose file size limit
// cuts the dump short answers PQ_ERR_NOCONN, and the dump written before
// stays in place, byte for byte, and restores.
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pq_en50160.h"
#include "pq_stages.h"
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

} // namespace
