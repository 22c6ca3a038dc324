/*
 * Runs read_data against a fake daemon and checks both sides of the exchange: the requests the
 * daemon records and the files written to the run directory. A test adds entries with
 * parse_input_line, and read_data then registers them, sets the running flag over a connection of
 * its own, and lets a reader per entry fetch samples and release its capability. Daemon produces
 * predictable samples, so file contents can be compared in full. Further tests cover refusals,
 * interruption, a missing daemon, the line format, and a TCP run from configuration to release.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_zavi.h"
#include "iecmon.h"
#include "iecmon_fixture.h"

namespace {

int32_t word(const Bytes &b, size_t at)
{
    // Reads a big-endian word. The bytes are widened to unsigned first, because shifting a byte of
    // 0x80 or more by 24 would reach the sign bit of an int. The caller has to make sure that four
    // bytes follow at.
    return static_cast<int32_t>((uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3]);
}

// 2005-06-01 12:00:00 UTC in Unix seconds.
const int32_t JUNE_1_2005_NOON = 1117627200;

/* A daemon that registers capability c as id 40 + c and answers each data
 * request with at most two samples: sample k of a capability lies at
 * 12:00:00.2 + 0.2 k s, value 230.5 + k, status 0x10000 for k == 3. */
class Daemon {
public:
    explicit Daemon(const std::string &path, int32_t refuse_cap = -1, bool stall_data = false)
        : fake(path, [this, refuse_cap, stall_data](const FakeRequest &r) { return answer(r, refuse_cap, stall_data); })
    {
    }
    Bytes answer(const FakeRequest &r, int32_t refuse_cap, bool stall_data)
    {
        switch (r.cmd) {
        case CMD_WRITE_CAPABILITY: {
            // The request holds the command at byte 0, the channel at 4 and the capability at 8.
            int32_t cap = word(r.bytes, 8);
            return cap == refuse_cap ? reply_status(-15) : reply_capability_id(40 + cap);
        }
        case CMD_READ_DATA: {
            // Accepts the request but sends no data block, which leaves the reader waiting.
            if (stall_data)
                return reply_status(0);
            int32_t id = word(r.bytes, 4);
            // The sample count is the last word. It is taken from the end because a request with a
            // start time is 20 bytes long and a continuing one 16.
            int32_t n = word(r.bytes, r.bytes.size() - 4);
            std::vector<FakeSample> samples;
            // Readers have connections of their own, so requests for different ids can arrive at
            // the same time and share next.
            std::lock_guard<std::mutex> lock(m);
            // k is a reference into the map, so the loop below moves it on and the next request
            // for this id continues where this one stopped.
            int &k = next[id];
            // k is 2 at the start of a second request that follows two delivered samples, so the
            // loss is reported between samples 1 and 2.
            int32_t lost = k == 2 ? 4 : 0;
            for (int i = 0; i < n && i < 2; i++, k++) {
                // The product is 64 bits wide because it passes the range of a signed 32-bit
                // integer from k = 10 on. It is then split into seconds and rest: k = 4 gives
                // 1000000000 ns, thus 12:00:01 and 0 ns.
                int64_t ns = 200000000LL * (k + 1);
                samples.push_back({230.5 + k, JUNE_1_2005_NOON + static_cast<int32_t>(ns / 1000000000),
                                   static_cast<uint32_t>(ns % 1000000000), k == 3 ? 0x10000u : 0u});
            }
            return cat({reply_status(0), reply_data_block(id, lost, samples.empty() ? 0 : samples[0].sec,
                                                          samples.empty() ? 0 : samples[0].ns, samples)});
        }
        default:
            return reply_status(0);
        }
    }
    /* Requests of one command, in arrival order. */
    std::vector<Bytes> of(int32_t cmd)
    {
        std::vector<Bytes> all;
        for (const auto &r : fake.requests())
            if (r.cmd == cmd)
                all.push_back(r.bytes);
        return all;
    }
    std::vector<Bytes> data_requests(int32_t id)
    {
        std::vector<Bytes> all;
        for (const auto &b : of(CMD_READ_DATA))
            if (word(b, 4) == id)
                all.push_back(b);
        return all;
    }
    FakeZavi fake;
    std::mutex m;
    std::map<int32_t, int> next;
};

class Reading : public IecmonTest {
protected:
    void add(const char *line)
    {
        std::string l = line;
        // A failed ASSERT leaves add() but not the test that called it.
        ASSERT_EQ(parse_input_line(l.data()), 0) << line;
    }
    int run()
    {
        testing::internal::CaptureStderr();
        // Returns 0 even when single readers were refused; their messages are found in err.
        int ret = read_data(STAT_UNADDR, socket_path().c_str());
        err = testing::internal::GetCapturedStderr();
        return ret;
    }
    /* The one run directory created in the working directory. */
    std::string run_dir()
    {
        std::string found;
        DIR *d = opendir(".");
        while (struct dirent *e = readdir(d)) {
            std::string name = e->d_name;
            // Matches the pattern YYYYMMDD_HHMMSS: 8 digits, an underscore and 6 digits make 15
            // characters. The result stays empty if there is no such directory.
            if (name.size() == 15 && name[8] == '_')
                found = name;
        }
        closedir(d);
        return found;
    }
    // Builds the head of an output file for entries whose channel, indices and free fields are 0
    // and whose bufsize is 100; lines added with other values would not match it.
    static std::string header(const char *label, int id, int cap, int flags, int n, const char *start)
    {
        return std::string("Label: ") + label + "\nId: " + std::to_string(id) + "\n\nch: 0\ncap: " +
               std::to_string(cap) + "\nflags: " + std::to_string(flags) +
               "\nsubidx0: 0\nsubidx1: 0\nfree_start: 0\nfree_interval: 0\nbufsize: 100\nbuftime: 0\n\n"
               "Scheduled start time: " + start + " UTC\nRequested number of samples: " + std::to_string(n) + "\n\n";
    }
    std::string err;
};

TEST_F(Reading, WritesEachCapabilitysSamplesIntoItsFileAndReleasesIt)
{
    Daemon daemon(socket_path());
    add("U1 2005-06-01 12:00:00 0 3 2 0 0 0 0 100 0 5\n");
    add("F 2005-06-01 12:00:00 0 7 0 0 0 0 0 100 0 0\n");
    ASSERT_EQ(run(), 0) << err;
    EXPECT_EQ(err, "");

    std::string dir = run_dir();
    ASSERT_FALSE(dir.empty());
    // The file is named after the id the daemon gave, 40 + 3 = 43, not after the label. The second
    // block of two samples comes with the loss report, which is written ahead of its samples.
    EXPECT_EQ(read_file(dir + "/43"), header("U1", 43, 3, 2, 5, "2005-06-01 12:00:00") +
                                          "01/06/2005 12:00:00.200000000   230.50000 (0x00000000)\n"
                                          "01/06/2005 12:00:00.400000000   231.50000 (0x00000000)\n"
                                          "4 samples lost\n"
                                          "01/06/2005 12:00:00.600000000   232.50000 (0x00000000)\n"
                                          "01/06/2005 12:00:00.800000000   233.50000 (0x00010000)\n"
                                          "01/06/2005 12:00:01.000000000   234.50000 (0x00000000)\n");
    /* Register only: the file holds the header. */
    EXPECT_EQ(read_file(dir + "/47"), header("F", 47, 7, 0, 0, "2005-06-01 12:00:00"));

    // Five samples at two per answer take three requests, asking for 5, 3 and 1.
    auto reads = daemon.data_requests(43);
    ASSERT_EQ(reads.size(), 3u);
    // The first request has access mode 0 and carries the start time, 0x429da340 = 1117627200. The
    // later ones have mode 3, no time, and the number of samples still missing.
    EXPECT_EQ(hex(reads[0]), "00 00 00 03 00 00 00 2b 00 00 00 00 42 9d a3 40 00 00 00 00 00 00 00 05 ");
    EXPECT_EQ(hex(reads[1]), "00 00 00 03 00 00 00 2b 00 00 00 03 00 00 00 03 ");
    EXPECT_EQ(hex(reads[2]), "00 00 00 03 00 00 00 2b 00 00 00 03 00 00 00 01 ");
    EXPECT_TRUE(daemon.data_requests(47).empty());

    auto registered = daemon.of(CMD_WRITE_CAPABILITY);
    ASSERT_EQ(registered.size(), 2u);
    for (const auto &r : registered)
        EXPECT_EQ(r.size(), 40u);
    auto released = daemon.of(CMD_RELEASE);
    ASSERT_EQ(released.size(), 2u);
    std::vector<std::string> ids = {hex(released[0]), hex(released[1])};
    // The readers run side by side, so the releases can arrive in either order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids[0], "00 00 00 09 00 00 00 2b ");
    EXPECT_EQ(ids[1], "00 00 00 09 00 00 00 2f ");
    auto run_flag = daemon.of(CMD_WRITE_SYS_CONFIG);
    ASSERT_EQ(run_flag.size(), 1u);
    EXPECT_EQ(hex(run_flag[0]), "00 00 00 0f 00 00 00 01 ");
    // The list is circular and its head belongs to no entry, so the walk ends on coming back to
    // the head.
    for (pqlist_head_t *p = pqlist_cap.next; p != &pqlist_cap; p = p->next)
        EXPECT_EQ(pqlist_entry(p, capentry_t, list)->thread_id, IECMON_NO_THREAD);
}

TEST_F(Reading, QuietWritesOnlyTheValues)
{
    Daemon daemon(socket_path());
    quiet = 1;
    add("U1 2005-06-01 12:00:00 0 3 2 0 0 0 0 100 0 3\n");
    ASSERT_EQ(run(), 0) << err;
    std::string body = read_file(run_dir() + "/43");
    // Quiet mode still writes the header. The search starts at "Requested" because the header has
    // an earlier blank line, and adding 2 steps over the blank line that ends it.
    EXPECT_EQ(body.substr(body.find("\n\n", body.find("Requested")) + 2), "  230.50000\n  231.50000\n  232.50000\n");
}

TEST_F(Reading, ReferencingEntriesGetTheIdsOfOthers)
{
    Daemon daemon(socket_path());
    add("U1 0 0 3 0 0 0 0 0 100 0 0\n");
    // P needs the id of U1, so it can be registered only after U1 has been. Q names a label that
    // no entry has and is dropped with a message, which leaves three registrations. R gives its
    // channel as a number, which is sent as it stands.
    add("P 0 U1 20 0 U1 0 0 0 100 0 0\n");
    add("Q 0 NOPE 21 0 0 0 0 0 100 0 0\n");
    add("R 0 120 22 0 0 0 0 0 100 0 0\n");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(err, "ch or subidx0 (id) cannot be resolved for capability \"Q\".\n");
    auto registered = daemon.of(CMD_WRITE_CAPABILITY);
    ASSERT_EQ(registered.size(), 3u);
    // Arrival order is not fixed, so the registrations are looked up by capability. In them byte 4
    // is the channel and byte 16 the link in subidx0.
    std::map<int32_t, Bytes> by_cap;
    for (const auto &r : registered)
        by_cap[word(r, 8)] = r;
    /* P names U1 (id 43) as its channel and its link. */
    EXPECT_EQ(word(by_cap[20], 4), 43);
    EXPECT_EQ(word(by_cap[20], 16), 43);
    EXPECT_EQ(word(by_cap[22], 4), 120);
    std::string header_p = read_file(run_dir() + "/60");
    EXPECT_NE(header_p.find("ch: 43 (interpreted as id)\n"), std::string::npos) << header_p;
    EXPECT_NE(header_p.find("subidx0: 43 (interpreted as id)\n"), std::string::npos);
}

TEST_F(Reading, RefusalsEndOnlyTheirOwnReader)
{
    Daemon daemon(socket_path(), 9);
    add("BAD 0 0 9 0 0 0 0 0 100 0 1\n");
    add("U1 2005-06-01 12:00:00 0 3 0 0 0 0 0 100 0 1\n");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(err, "Capability \"BAD\" cannot be registered (ret= 0 err= -15).\n");
    // The refused capability never got an id, so just U1 is released.
    EXPECT_EQ(daemon.of(CMD_RELEASE).size(), 1u);
    EXPECT_EQ(daemon.of(CMD_WRITE_SYS_CONFIG).size(), 1u);
}

TEST_F(Reading, InterruptCancelsWaitingReadersWhichReleaseTheirCapabilities)
{
    Daemon daemon(socket_path(), -1, true);
    add("U1 0 0 3 0 0 0 0 0 100 0 -1\n");
    add("U2 0 0 4 0 0 0 0 0 100 0 -1\n");
    std::thread interrupt([&] {
        // Five requests are two registrations, two data requests and the running flag. Waiting for
        // them makes the interrupt hit both readers while they wait for samples.
        daemon.fake.wait_for([](auto &r) { return r.size() >= 5; }, 10000);
        request_terminate();
    });
    ASSERT_EQ(run(), 0);
    interrupt.join();
    ASSERT_TRUE(daemon.fake.wait_for([](auto &r) {
        int n = 0;
        for (const auto &q : r)
            n += q.cmd == CMD_RELEASE;
        return n == 2;
    }, 10000));
    // The three connections are those of the two readers and the one that set the running flag.
    EXPECT_TRUE(daemon.fake.wait_closed(3, 10000));
    for (pqlist_head_t *p = pqlist_cap.next; p != &pqlist_cap; p = p->next) {
        EXPECT_EQ(pqlist_entry(p, capentry_t, list)->thread_id, IECMON_NO_THREAD);
        EXPECT_EQ(pqlist_entry(p, capentry_t, list)->fd, -1);
    }
}

TEST_F(Reading, NoDaemonMeansNoReadingAndNoRunFlag)
{
    add("U1 0 0 3 0 0 0 0 0 100 0 1\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_data(STAT_UNADDR, socket_path().c_str()), -1);
    /* The readers go on until the program's clean-up. */
    cleanup();
    err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // The readers and the main thread print independently, so the messages are searched for
    // instead of compared as a whole.
    EXPECT_NE(err.find("Socket connection for processing \"U1\" cannot be opened.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Socket connection for setting \"running\" flag cannot be opened.\n"), std::string::npos);
}

TEST_F(Reading, RunDirectoryThatExistsAlreadyStopsTheRun)
{
    Daemon daemon(socket_path());
    /* Both names a run started now could take. */
    for (int ahead = 0; ahead < 2; ahead++) {
        time_t t = time(nullptr) + ahead;
        struct tm tm;
        gmtime_r(&t, &tm);
        char name[32];
        strftime(name, sizeof name, "%Y%m%d_%H%M%S", &tm);
        mkdir(name, 0755);
    }
    add("U1 0 0 3 0 0 0 0 0 100 0 1\n");
    EXPECT_EQ(run(), -1);
    // The directory is created before anything is sent, so its failure leaves the daemon
    // untouched.
    EXPECT_EQ(daemon.fake.connections(), 0);
}

TEST(FormatSample, LinesOfTheOutputFile)
{
    capentry_t ce = {};
    ce.cs.cap = 3;
    data_t d = {230.5, {JUNE_1_2005_NOON, 200000000}, 0};
    char line[256];
    // format_sample reads these globals. They are set here, so the outcome does not depend on
    // earlier tests, and put back to the defaults at the end.
    value_length = 11;
    value_precision = 5;
    quiet = 0;
    format_sample(line, sizeof line, &ce, &d);
    EXPECT_STREQ(line, "01/06/2005 12:00:00.200000000   230.50000 (0x00000000)\n");

    /* Capability 0 with flag bit 0 carries acquisition ticks. */
    ce.cs.cap = 0;
    // With these settings time.ns is printed as one hexadecimal number in place of date and time.
    ce.cs.flags = 1;
    d.time.ns = 0xdeadbeef;
    d.status = 0x80000001;
    format_sample(line, sizeof line, &ce, &d);
    EXPECT_STREQ(line, "0xdeadbeef   230.50000 (0x80000001)\n");

    quiet = 1;
    value_length = 3;
    value_precision = 0;
    format_sample(line, sizeof line, &ce, &d);
    // 230.5 is exact in binary, and printing it without decimals rounds the tie to the even 230.
    EXPECT_STREQ(line, "230\n");
    quiet = 0;
    value_length = 11;
    value_precision = 5;
}

} // namespace

namespace {

TEST_F(IecmonTest, ConfigurationAndReadingOverTcp)
{
    // Created without a path, the fake is reached through a TCP port, which port() tells.
    FakeZavi fake([](const FakeRequest &r) {
        if (r.cmd == CMD_WRITE_CAPABILITY)
            return reply_capability_id(43);
        if (r.cmd == CMD_READ_DATA)
            return cat({reply_status(0), reply_data_block(43, 0, JUNE_1_2005_NOON, 200000000,
                                                          {{230.5, JUNE_1_2005_NOON, 200000000, 0}})});
        return reply_status(0);
    });
    std::string address = "127.0.0.1:" + std::to_string(fake.port());
    write_file("iecmon.conf", "inaddr " + address + "\nsys_conf 0\n");
    status_t st = STAT_IDLE;
    char addr[IECMON_ADDR_MAX + 1];
    ASSERT_EQ(configure(&st, addr, sizeof addr), 0);
    EXPECT_EQ(st, STAT_INADDR);
    EXPECT_EQ(std::string(addr), address);

    std::string line = "U1 2005-06-01 12:00:00 0 3 2 0 0 0 0 100 0 1\n";
    ASSERT_EQ(parse_input_line(line.data()), 0);
    // The address kind and text go from configure() to read_data unchanged, as they do between the
    // two steps of a real run.
    ASSERT_EQ(read_data(st, addr), 0);
    int releases = 0, reads = 0;
    for (const auto &r : fake.requests()) {
        releases += r.cmd == CMD_RELEASE;
        reads += r.cmd == CMD_READ_DATA;
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(releases, 1);
}

} // namespace

namespace {

class ReadFailures : public IecmonTest {};

TEST_F(ReadFailures, EndTheReaderWithTheirMessageAndReleaseTheCapability)
{
    struct Case {
        Bytes data_reply;
        const char *message;
    };
    // A refused request, a block without samples and a block for id 44 instead of 43 each stop the
    // reader at its first answer. read_data still returns 0, and the capability is released all
    // the same.
    const Case cases[] = {
        {reply_status(-9), "Reading of data for \"U1\" refused. ret= 0 err= -9 (timeout?) acc=0 "
                           "start=01/06/2005 12:00:00.000000000.\n"},
        {cat({reply_status(0), reply_data_block(43, 0, JUNE_1_2005_NOON, 0, {})}),
         "No samples read for \"U1\" (deadline too early?) acc=0 start=01/06/2005 12:00:00.000000000.\n"},
        {cat({reply_status(0), reply_data_block(44, 0, JUNE_1_2005_NOON, 0, {{1.0, JUNE_1_2005_NOON, 0, 0}})}),
         "rdata_result_handle_data_spec(): capability missmatch! dataspec-id=44 cba-id/label=43/U1\n"},
    };
    int n = 0;
    for (const auto &c : cases) {
        /* Each case in a directory of its own: runs of one second share a name. */
        std::string sub = dir + "/case" + std::to_string(n++);
        ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
        ASSERT_EQ(chdir(sub.c_str()), 0);
        // This global outlives a run, so each case starts from 0 whatever the previous one left.
        terminate = 0;
        Bytes data_reply = c.data_reply;
        FakeZavi fake(socket_path(), [data_reply](const FakeRequest &r) {
            if (r.cmd == CMD_WRITE_CAPABILITY)
                return reply_capability_id(43);
            return r.cmd == CMD_READ_DATA ? data_reply : reply_status(0);
        });
        std::string line = "U1 2005-06-01 12:00:00 0 3 2 0 0 0 0 100 0 5\n";
        ASSERT_EQ(parse_input_line(line.data()), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_data(STAT_UNADDR, socket_path().c_str()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        auto count_releases = [](const std::vector<FakeRequest> &requests) {
            int releases = 0;
            // Comparing all the bytes checks that the release names id 43 = 0x2b and not the id
            // from the wrong block.
            for (const auto &r : requests)
                releases += r.cmd == CMD_RELEASE && hex(r.bytes) == "00 00 00 09 00 00 00 2b ";
            return releases;
        };
        /* The fake records requests on its own threads: wait until both
         * connections (the reader's and the one setting "running") ended. */
        fake.wait_closed(2, 5000);
        EXPECT_EQ(count_releases(fake.requests()), 1) << c.message;
        // Otherwise the next case would read this case's U1 as well.
        del_all_entries();
    }
}

} // namespace
