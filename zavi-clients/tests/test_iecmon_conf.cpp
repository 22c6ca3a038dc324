/*
 * Runs configure() on small iecmon.conf files and compares what reaches a fake daemon, what is
 * printed on stderr and which address comes back. A test starts the daemon on the fixture's
 * socket, writes the file, calls run_configure() and then reads the recorded requests. The last
 * tests call conn() and process() directly, the two steps of opening a connection and sending one
 * record.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fake_zavi.h"
#include "iecmon.h"
#include "iecmon_fixture.h"

namespace {

class Configure : public IecmonTest {
protected:
    /* The daemon accepts everything unless refuse names a command. */
    void start_daemon(int32_t refuse = -1)
    {
        // refuse is captured by value because the handler is called long after start_daemon() has
        // returned. The default of -1 matches none of the commands sent here, and a refused
        // command is answered with status -22.
        fake = std::make_unique<FakeZavi>(socket_path(), [refuse](const FakeRequest &r) {
            return reply_status(r.cmd == refuse ? -22 : 0);
        });
    }
    int run_configure(std::string *err = nullptr)
    {
        // st starts at STAT_IDLE on each run, so a file without an address leaves addr_st at
        // STAT_IDLE even after an earlier run found one.
        status_t st = STAT_IDLE;
        testing::internal::CaptureStderr();
        int ret = configure(&st, addr, sizeof addr);
        std::string e = testing::internal::GetCapturedStderr();
        if (err)
            *err = e;
        addr_st = st;
        return ret;
    }
    std::vector<Bytes> requests_sent()
    {
        std::vector<Bytes> all;
        for (const auto &r : fake->requests())
            all.push_back(r.bytes);
        return all;
    }
    std::unique_ptr<FakeZavi> fake;
    char addr[IECMON_ADDR_MAX + 1] = "";
    status_t addr_st = STAT_IDLE;
};

TEST_F(Configure, SendsEachCommandAsItsRecordInFileOrder)
{
    start_daemon();
    write_file("iecmon.conf",
               "# recorder on its private socket\n"
               "unaddr " + socket_path() + "\n"
               "conf 0 2 0 0 230 0\n"
               "# transient board\n"
               "tn_conf 1000 0.0 0.5 -1.5 1e3 1.0 2.0 4.0 8.0\n"
               "interconnection 1 0x31 0x0 0x30 0x0 1\n"
               "  1.5 2.0\n"
               "sys_conf 0\n");
    std::string err;
    ASSERT_EQ(run_configure(&err), 0) << err;
    EXPECT_EQ(addr_st, STAT_UNADDR);
    EXPECT_EQ(std::string(addr), socket_path());
    // A record is the big-endian command word followed by the values. For tn_conf that is command
    // 12, one four-byte integer and eight doubles, so 4 + 68 = 72 bytes.
    std::vector<Bytes> expected = {
        cat({be32(10), be32(0), be32(2), be32(0), be32(0), be32(230), be32(0)}),
        cat({be32(12), be32(1000), be_double(0.0), be_double(0.5), be_double(-1.5), be_double(1000.0),
             be_double(1.0), be_double(2.0), be_double(4.0), be_double(8.0)}),
        /* mask "1" (channel 0), DC mask "0", one row: offset 1.5, coefficient 2.0 */
        {0, 0, 0, 0, 0, 0, 0, 1, 0x31, 0, 0x30, 0, 0, 0, 0, 1, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0,
         0, 0},
        {0, 0, 0, 15, 0, 0, 0, 0},
    };
    auto sent = requests_sent();
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); i++)
        EXPECT_EQ(hex(sent[i]), hex(expected[i])) << i;
    EXPECT_TRUE(fake->wait_closed(1, 5000));
}

TEST_F(Configure, ValuesMayRunOverLines)
{
    start_daemon();
    // Line ends separate tokens like blanks do: a command may follow the address on its line, its
    // value may stand on the next one, and the last line needs no line end. 0xffffffff has eight
    // digits and so fills the same four bytes as -1.
    write_file("iecmon.conf", "unaddr " + socket_path() + " sys_conf\n0x00000003 conf 1 3\n1 1 400 0xffffffff");
    ASSERT_EQ(run_configure(), 0);
    auto sent = requests_sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(hex(sent[0]), "00 00 00 0f 00 00 00 03 ");
    EXPECT_EQ(hex(sent[1]), hex(cat({be32(10), be32(1), be32(3), be32(1), be32(1), be32(400), be32(-1)})));
}

TEST_F(Configure, RefusesBadFilesBeforeSendingAnything)
{
    struct Case {
        const char *body; /* after the address line */
        const char *message;
    };
    // Token numbers start at 0 and include the address line, so in the first case unaddr is 0,
    // sys_conf is 2, conf is 4 and "#" is 11. Sizes follow from the spelling: in the tn_conf case
    // "0" instead of "0.0" takes 4 bytes rather than 8, giving 64 instead of 68. For
    // interconnection the mask text sets the size: 0x33 is the character "3", two channels, so two
    // rows of two doubles after 12 bytes make 44.
    const Case cases[] = {
        {"sys_conf 0\nconf 0 2 0 0 230 0 # nominal 230 V\n", "token= # nr 11\n"},
        {"sys_conf 0\nconf 0 2 0 0 230#\n", "token= 230# nr 9\n"},
        {"sys_conf 0\nconf 0 2 0 0 230\n", "Values of \"conf\" have 20 bytes; its record has 24.\n"},
        {"sys_conf 0 0\n", "Values of \"sys_conf\" have 8 bytes; its record has 4.\n"},
        {"tn_conf 1000 0 0.5 -1.5 1e3 1.0 2.0 4.0 8.0\n",
         "Values of \"tn_conf\" have 64 bytes; its record has 68.\n"},
        {"interconnection 1 0x31 0x0 0x30 0x0 1 1.5\n",
         "Values of \"interconnection\" have 20 bytes; its record has 28.\n"},
        {"interconnection 1 0x33 0x0 0x30 0x0 1 1.5 2.0 1.0\n",
         "Values of \"interconnection\" have 36 bytes; its record has 44.\n"},
        {"interconnection 1 0x31 0 0x30 0 1 1.5 2.0\n",
         "Values of \"interconnection\" do not form its record.\n"},
        {"interconnection 1 0x7a 0x0 0x30 0x0 1 1.5\n",
         "Values of \"interconnection\" do not form its record.\n"},
        {"sys_conf 0 conf\n", "Values of \"conf\" have 0 bytes; its record has 24.\n"},
        {"sys_conf 0\nbogus\n", "token= bogus nr 4\n"},
        {"7 sys_conf 0\n", "token= 7 nr 2\n"},
        {"sys_conf 0 unaddr\n", "Address missing after \"unaddr\".\n"},
    };
    start_daemon();
    for (const auto &c : cases) {
        write_file("iecmon.conf", "unaddr " + socket_path() + "\n" + c.body);
        std::string err;
        EXPECT_EQ(run_configure(&err), -1) << c.body;
        EXPECT_EQ(err, c.message) << c.body;
    }
    // One daemon serves all the cases, so a count of 0 shows that the whole file is checked before
    // a connection is opened, even where a valid sys_conf comes before the error.
    EXPECT_EQ(fake->connections(), 0);
}

TEST_F(Configure, RefusedCommandStopsTheConfiguration)
{
    start_daemon(CMD_WRITE_CONFIG);
    // The first sys_conf is accepted, conf gets -22 and the second sys_conf must not go out, which
    // leaves two requests.
    write_file("iecmon.conf", "unaddr " + socket_path() + "\nsys_conf 0\nconf 0 9 0 0 230 0\nsys_conf 1\n");
    std::string err;
    EXPECT_EQ(run_configure(&err), -1);
    EXPECT_EQ(err, "Command CMD_WRITE_CONF not accepted.\n");
    /* What went out before the refusal stays applied. */
    auto sent = requests_sent();
    ASSERT_EQ(sent.size(), 2u);
    // Byte 3 is the low byte of the big-endian command word.
    EXPECT_EQ(sent[1][3], CMD_WRITE_CONFIG);
}

TEST_F(Configure, CommandsNeedAnAddressFirst)
{
    write_file("iecmon.conf", "tn_conf 1000 0.0 0.5 -1.5 1e3 1.0 2.0 4.0 8.0\n");
    std::string err;
    EXPECT_EQ(run_configure(&err), -1);
    EXPECT_EQ(err, "Command CMD_WRITE_TN_CONF not accepted.\n");
}

TEST_F(Configure, AddressWithoutCommandsOrDaemonIsEnough)
{
    write_file("iecmon.conf", "# nothing yet\ninaddr 127.0.0.1:4711\n");
    /* Nothing listens on that port, so opening the connection fails. */
    std::string err;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_configure(&err), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "Cannot open connection to 127.0.0.1:4711.\n");

    write_file("iecmon.conf", "# no address at all\n");
    EXPECT_EQ(run_configure(), 0);
    EXPECT_EQ(addr_st, STAT_IDLE);
}

TEST_F(Configure, MissingOrOverlongInputFails)
{
    EXPECT_EQ(run_configure(), -1);
    // A directory in place of the file tests input that exists but cannot be read as a file. It
    // has to be removed again before write_file can create a file of that name.
    ASSERT_EQ(mkdir("iecmon.conf", 0755), 0);
    EXPECT_EQ(run_configure(), -1);
    rmdir("iecmon.conf");
    write_file("iecmon.conf", "unaddr /" + std::string(63, 'x') + "\n");
    std::string err;
    EXPECT_EQ(run_configure(&err), -1);
}

TEST(Conn, AcceptsOnlyAddressesOfItsTwoKinds)
{
    struct Case {
        status_t st;
        const char *addr;
    };
    const Case refused[] = {{STAT_INADDR, "127.0.0.1"}, {STAT_INADDR, "127.0.0.1:"}, {STAT_INADDR, "127.0.0.1:80x"},
                            {STAT_INADDR, "127.0.0.1:70000"}, {STAT_CONF, "/tmp/x"}, {STAT_IDLE, "/tmp/x"}};
    for (const auto &c : refused) {
        // The start value 7 shows that conn() itself sets fd to -1 on failure, so a caller cannot
        // go on with a stale descriptor.
        int fd = 7;
        EXPECT_EQ(conn(c.st, c.addr, &fd), -1) << c.addr;
        EXPECT_EQ(fd, -1);
    }
}

TEST_F(Configure, UnixAddressEndsAtAColon)
{
    start_daemon();
    int fd = -1;
    std::string addr = socket_path() + ":ignored";
    ASSERT_EQ(conn(STAT_UNADDR, addr.c_str(), &fd), 0);
    const unsigned char word[4] = {0, 0, 0, 0};
    EXPECT_EQ(process(fd, STAT_SYS_CONF, word, 4), 0);
    EXPECT_EQ(process(fd, STAT_IDLE, word, 4), 0); /* sends nothing */
    close(fd);
    // The request is recorded on the fake's own threads, so the test waits for it instead of
    // looking at once.
    ASSERT_TRUE(fake->wait_for([](auto &r) { return r.size() == 1; }, 5000));
}

} // namespace
