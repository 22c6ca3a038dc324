/* client and iecmon as programs, under a pseudo-terminal, against a
 * stand-in daemon that checks their request bytes. */
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "clients_fixture.h"
#include "fake_zavi.h"
#include "pq_wire.h"
#include "pty_process.h"

namespace {

// Runs the two programs as child processes on a pseudo-terminal and checks both ends: the text
// they print and the request bytes a fake daemon records. In most tests the fake opens its socket
// first, the program is started with that path, and the test then waits for some output or request
// before it types, signals or hangs up. Exit is awaited before the recorded requests are counted,
// so that none is still on its way. Two fixtures share this scheme, one per program; the last test
// uses a plain pipe instead of a terminal.
const int WAIT_MS = 10000;

// Reads a big-endian word: bytes 00 00 00 2b give 43. The casts to uint32_t come before the shifts
// so that a first byte of 0x80 or more is not shifted into the sign bit of an int. The caller must
// make sure that b holds at least at + 4 bytes.
int32_t word(const Bytes &b, size_t at)
{
    return static_cast<int32_t>((uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3]);
}

int count(FakeZavi &fake, int32_t cmd)
{
    int n = 0;
    for (const auto &r : fake.requests())
        n += r.cmd == cmd;
    return n;
}

/* Status 0, version 0x00010001, then 1 trigger, 0 events, 2 capabilities. */
const Bytes STATUS_REPLY = {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2};

class ClientProgram : public ClientsTest {
protected:
    std::unique_ptr<PtyProcess> start(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {CLIENT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<PtyProcess>(argv, std::vector<std::string>{"TERM=xterm"}, dir);
    }
    // Each kind of request gets a different reply, so the printed hex tells which branch answered:
    // -12 appears as ff ff ff f4, while an unexpected command would show -16, ff ff ff f0.
    static Bytes answer(const FakeRequest &r)
    {
        if (r.cmd == CMD_READ_STATUS)
            return STATUS_REPLY;
        if (r.cmd == CMD_RELEASE)
            return reply_status(-12);
        return reply_status(-16);
    }
};

TEST_F(ClientProgram, SendsTypedRequestsAndPrintsRepliesInHex)
{
    FakeZavi fake(sock(), answer);
    auto client = start({"-l", sock()});
    ASSERT_TRUE(client->read_until("hex> ", WAIT_MS)) << client->output();

    // A carriage return is what the Enter key sends on a terminal.
    client->type("8\r");
    ASSERT_TRUE(client->read_until("00 00 00 00 00 01 00 01 00 00 00 01 00 00 00 00 00 00 00 02 \r\n", WAIT_MS))
        << client->output();
    client->type("0x00000009 5\r");
    ASSERT_TRUE(client->read_until("ff ff ff f4 \r\n", WAIT_MS)) << client->output();
    // A blank line must be answered locally; the request count below shows that nothing was sent
    // for it.
    client->type("   \r");
    ASSERT_TRUE(client->read_until("hex> Parse error\r\n", WAIT_MS)) << client->output();
    // The first token is valid and the second is not, which checks that a line is sent whole or
    // not at all.
    client->type("8 eight\r");
    ASSERT_TRUE(client->read_until("token= eight nr 0\r\n", WAIT_MS)) << client->output();
    client->type("quit\r");
    EXPECT_EQ(client->wait_exit(WAIT_MS), 0) << client->output();

    auto reqs = fake.requests();
    // Four lines were typed before quit, but only the two well-formed ones may reach the daemon.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(hex(reqs[0].bytes), "00 00 00 08 ");
    EXPECT_EQ(hex(reqs[1].bytes), "00 00 00 09 00 00 00 05 ");

    /* The line editor's raw mode is undone without running a shell. */
    struct termios after;
    // The terminal settings outlive the program, so they can still be read through the master side
    // after it has exited.
    ASSERT_EQ(tcgetattr(client->master(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    // The search starts at the echoed quit because the blank line above has already printed one
    // legitimate "Parse error".
    EXPECT_EQ(client->output().find("Parse error", client->output().find("quit")), std::string::npos);
}

TEST_F(ClientProgram, EndOfInputQuits)
{
    FakeZavi fake(sock(), answer);
    auto client = start({"-l", sock()});
    ASSERT_TRUE(client->read_until("hex> ", WAIT_MS));
    // Byte 4 is Ctrl-D, the terminal's end-of-input key.
    client->type("\x04");
    EXPECT_EQ(client->wait_exit(WAIT_MS), 0) << client->output();
}

TEST_F(ClientProgram, EndsWhenTheDaemonClosesTheConnection)
{
    FakeZavi fake(sock(), answer);
    auto client = start({"-l", sock()});
    ASSERT_TRUE(client->read_until("hex> ", WAIT_MS));
    // The prompt may show before the fake has counted the connection, and hanging up too early
    // would leave nothing to close. The wait is bounded at 1000 steps of 5 ms, about 5 s.
    for (int i = 0; i < 1000 && fake.connections() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fake.hang_up();
    EXPECT_EQ(client->wait_exit(WAIT_MS), 0) << client->output();
}

TEST_F(ClientProgram, SendsTheRequestOfAFile)
{
    FakeZavi fake(sock(), answer);
    write_file("status.req", "# read the daemon's status\n0x00000008\n");
    auto client = start({"-l", sock()});
    ASSERT_TRUE(client->read_until("hex> ", WAIT_MS));
    client->type("status.req\r");
    ASSERT_TRUE(client->read_until("00 00 00 02 \r\n", WAIT_MS)) << client->output();
    client->type("quit\r");
    EXPECT_EQ(client->wait_exit(WAIT_MS), 0);
}

TEST_F(ClientProgram, CommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *text;
    };
    // An exit status keeps only its low eight bits, so 255 is what a program returning -1 shows.
    // The -p case gives a port without an address and expects the usage text.
    const std::vector<Case> cases = {
        {{"-h"}, 0, "client [-p port -i ipaddress] [-l localsocket] [-h]"},
        {{"-t", "5"}, 1, "client [-p port -i ipaddress] [-l localsocket] [-h]"},
        {{"-x"}, 1, "client [-p port -i ipaddress] [-l localsocket] [-h]"},
        {{"-p", "5000"}, 1, "client [-p port -i ipaddress] [-l localsocket] [-h]"},
        {{"-l", "/nonexistent/sock"}, 255, "connect() failed.\r\nCannot connect to socket"},
    };
    for (const auto &c : cases) {
        auto client = start(c.args);
        EXPECT_EQ(client->wait_exit(WAIT_MS), c.status) << c.text;
        EXPECT_NE(client->output().find(c.text), std::string::npos) << client->output();
    }
}

/* A daemon for iecmon: capability c becomes id 40 + c; each data request
 * gets one sample of 230.5 (after delay_ms), or only its status when stall. */
struct IecmonDaemon {
    // The id comes from the third word of the request: capability 3 becomes 43, which is also the
    // output file's name in the file mode test. Two inputs with the same capability get the same
    // id, so the tests count requests and not distinct ids. The lambda copies delay_ms and stall
    // because it runs after the constructor has returned.
    IecmonDaemon(const std::string &path, int delay_ms, bool stall)
        : fake(path, [delay_ms, stall](const FakeRequest &r) {
              if (r.cmd == CMD_WRITE_CAPABILITY)
                  return reply_capability_id(40 + word(r.bytes, 8));
              if (r.cmd != CMD_READ_DATA || stall)
                  return reply_status(0);
              // The pause paces a program that asks again as soon as it has its sample.
              std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
              int32_t id = word(r.bytes, 4);
              // 1117627200 is 2005-06-01 12:00:00 UTC; with the 200000000 ns it is printed as
              // 12:00:00.200000000.
              return cat({reply_status(0), reply_data_block(id, 0, 1117627200, 200000000,
                                                            {{230.5, 1117627200, 200000000, 0}})});
          })
    {
    }
    FakeZavi fake;
};

class IecmonProgram : public ClientsTest {
protected:
    std::unique_ptr<PtyProcess> start(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {IECMON_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<PtyProcess>(argv, std::vector<std::string>{"TERM=xterm"}, dir);
    }
    void configure_files(const std::string &input)
    {
        // The six numbers after conf are sent in this order as the words following the command
        // word; the file mode test compares them byte for byte.
        write_file("iecmon.conf", "unaddr " + sock() + "\nconf 0 2 0 0 230 0\nsys_conf 0\n");
        write_file("iecmon.in", input);
    }
    std::string run_dir()
    {
        std::string found;
        DIR *d = opendir(dir.c_str());
        // Matches a name of eight characters, an underscore and six more. The result is relative
        // to dir, and empty if nothing matches; of several matches the last one read wins, in no
        // defined order.
        while (struct dirent *e = readdir(d))
            if (strlen(e->d_name) == 15 && e->d_name[8] == '_')
                found = e->d_name;
        closedir(d);
        return found;
    }
};

TEST_F(IecmonProgram, FileModeWritesTheSamplesAndEnds)
{
    IecmonDaemon daemon(sock(), 0, false);
    // The last field is the number of samples, here 2; the other tests use -1 for reading without
    // end.
    configure_files("# one voltage\nU1 2005-06-01 12:00:00 0 3 2 0 0 0 0 100 0 2\n");
    auto iecmon = start({});
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 0) << iecmon->output();
    EXPECT_NE(iecmon->output().find("Input file: \"iecmon.in\"\r\nStarted at: "), std::string::npos);
    EXPECT_NE(iecmon->output().find(" UTC\r\nEnded at: "), std::string::npos) << iecmon->output();
    std::string file = read_file(run_dir() + "/43");
    EXPECT_NE(file.find("Requested number of samples: 2\n\n"
                        "01/06/2005 12:00:00.200000000   230.50000 (0x00000000)\n"
                        "01/06/2005 12:00:00.200000000   230.50000 (0x00000000)\n"),
              std::string::npos)
        << file;
    auto reqs = daemon.fake.requests();
    ASSERT_GE(reqs.size(), 3u);
    // The configuration must arrive before anything else, followed by the system configuration.
    EXPECT_EQ(hex(reqs[0].bytes), hex(cat({be32(10), be32(0), be32(2), be32(0), be32(0), be32(230), be32(0)})));
    EXPECT_EQ(hex(reqs[1].bytes), "00 00 00 0f 00 00 00 00 ");
    EXPECT_EQ(count(daemon.fake, CMD_RELEASE), 1);
}

TEST_F(IecmonProgram, InterruptReleasesEveryCapability)
{
    IecmonDaemon daemon(sock(), 0, true);
    configure_files("U1 0 0 3 2 0 0 0 0 100 0 -1\nU2 0 1 3 2 0 0 0 0 100 0 -1\nF 0 0 7 0 0 0 0 0 100 0 -1\n");
    auto iecmon = start({"-t", "0"});
    // The signal may only go out once all three reads are pending. Sent earlier, it could find
    // fewer capabilities registered, and the count of three releases would fail.
    ASSERT_TRUE(daemon.fake.wait_for([](auto &r) {
        return std::count_if(r.begin(), r.end(), [](auto &q) { return q.cmd == CMD_READ_DATA; }) == 3;
    }, WAIT_MS));
    iecmon->signal(SIGINT);
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 0) << iecmon->output();
    EXPECT_EQ(count(daemon.fake, CMD_RELEASE), 3);
    for (const auto &r : daemon.fake.requests()) {
        if (r.cmd == CMD_READ_DATA) {
            EXPECT_EQ(word(r.bytes, 8), ACC_CONTINUE);
        }
    }
    EXPECT_NE(iecmon->output().find("Ended at: "), std::string::npos);
}

TEST_F(IecmonProgram, DisplayShowsTheLatestValuesAndAKeyEndsIt)
{
    IecmonDaemon daemon(sock(), 20, false);
    configure_files("U1 0 0 3 2 0 0 0 0 100 0 -1\nU2 0 1 3 2 0 0 0 0 100 0 -1\n");
    auto iecmon = start({"-d", "-f", "20"});
    /* The screen is drawn with cursor moves; the new value's digits show. */
    ASSERT_TRUE(iecmon->read_until("230.5", WAIT_MS))
        << iecmon->output();
    iecmon->type("q");
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 0) << iecmon->output();
    EXPECT_EQ(count(daemon.fake, CMD_RELEASE), 2);
    EXPECT_NE(iecmon->output().find("U2"), std::string::npos);
}

TEST_F(IecmonProgram, BadFilesEndWithStatus255BeforeReading)
{
    IecmonDaemon daemon(sock(), 0, false);
    // One number short of the six that conf takes, so the first run stops at the configuration
    // file.
    write_file("iecmon.conf", "unaddr " + sock() + "\nconf 0 2 0 0 230\n");
    write_file("iecmon.in", "U1 0 0 3 2 0 0 0 0 100 0 1\n");
    auto iecmon = start({});
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 255);
    EXPECT_NE(iecmon->output().find("Parsing and applying of \"iecmon.conf\" failed."), std::string::npos)
        << iecmon->output();

    // This also replaces the broken configuration, so the second run gets as far as the input
    // file, whose second line is cut short.
    configure_files("U1 0 0 3 2 0 0 0 0 100 0 1\nU2 0 0 3\n");
    iecmon = start({});
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 255);
    EXPECT_NE(iecmon->output().find("Parsing of \"iecmon.in\" failed (line 2)."), std::string::npos)
        << iecmon->output();
    EXPECT_EQ(count(daemon.fake, CMD_WRITE_CAPABILITY), 0);
}

TEST_F(IecmonProgram, HelpEndsWithZeroAndBadOptionsWithOne)
{
    auto iecmon = start({"-h"});
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 0);
    EXPECT_NE(iecmon->output().find("usage: "), std::string::npos);
    iecmon = start({"-f", "0"});
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 1);
    iecmon = start({"surplus"});
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 1);
}

} // namespace

namespace {

TEST_F(ClientProgram, PipedRequestsEndWithTheirReplies)
{
    FakeZavi fake(sock(), answer);
    // The single quotes leave the backslash sequence to printf, which turns it into the newline
    // that ends the request.
    std::string cmd = std::string("printf '8\\n' | ") + CLIENT_PATH + " -l " + sock() + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // The shell reports the status of the last command in the pipeline, which is the client's.
    EXPECT_EQ(pclose(p), 0);
    // Input ends right after the request, yet the reply must still be printed. Without a terminal
    // the line ends in a bare newline.
    EXPECT_NE(out.find("00 00 00 00 00 01 00 01 00 00 00 01 00 00 00 00 00 00 00 02 \n"), std::string::npos) << out;
}

} // namespace
