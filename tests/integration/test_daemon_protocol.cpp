// The daemon's socket protocol over a real socket: framing, time-outs,
// status codes, the handlers' checks and the connection table's limits.
#include <cerrno>
#include <chrono>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <cmath>
#include <thread>
#include <unistd.h>

#include "daemon_fixture.h"

using namespace std::chrono_literals;

// The complete 20-byte answer to CMD_READ_STATUS while nothing is configured. Tests compare it
// byte for byte, also after a failure or a refused start, because a matching answer shows both
// that the daemon still serves and that no stray bytes are left in the stream to shift the reply.
static const std::vector<unsigned char> idle_status = {
    0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

TEST_F(DaemonTest, ReadStatusOnAnIdleDaemon)
{
    client->send(Request().i32(CMD_READ_STATUS));
    EXPECT_EQ(client->receive(20), idle_status);
}

TEST_F(DaemonTest, TwoRequestsInOnePacketGetTwoRepliesInOrder)
{
    // The configuration reply takes 8 bytes, a status word and the run flag, and the 20 status
    // bytes must follow directly. Replies swapped or mixed would fail at the first word that
    // differs.
    client->send(Request().i32(CMD_READ_SYS_CONFIG).i32(CMD_READ_STATUS));
    EXPECT_EQ(client->receive_i32(), 0);
    EXPECT_EQ(client->receive_i32(), 0); // run flag off
    EXPECT_EQ(client->receive(20), idle_status);
}

TEST_F(DaemonTest, UnknownCommandGivesItsStatusAndDiscardsTheWaitingInput)
{
    // 18 is a small index without a handler. 0xFFFFFFFF is -1 when read as signed, so a range
    // check on the upper bound alone would let it through.
    for (uint32_t index : {18u, 0xFFFFFFFFu}) {
        client->send(Request().u32(index).i32(CMD_READ_STATUS));
        EXPECT_EQ(client->receive_i32(), PQ_ERR_UNSUPPORTED_CMD) << index;
        EXPECT_TRUE(client->silent()) << "the pipelined request must be discarded";
        // The connection stays usable.
        client->send(Request().i32(CMD_READ_STATUS));
        EXPECT_EQ(client->receive(20), idle_status);
    }
    EXPECT_TRUE(daemon->log_contains("Unsupported command (fd="));
}

TEST_F(DaemonTest, RequestSplitWithShortPausesIsAccepted)
{
    // Eight bytes sent as 2, 4 and 2, so that one cut falls inside the command index and the other
    // inside the id. The pauses of 30 and 50 ms must stay below the daemon's limit for a gap
    // within a request.
    Request r = Request().i32(CMD_RELEASE).u32(77);
    const auto &b = r.bytes();
    client->send(b.data(), 2);
    std::this_thread::sleep_for(30ms);
    client->send(b.data() + 2, 4);
    std::this_thread::sleep_for(50ms);
    client->send(b.data() + 6, 2);
    EXPECT_EQ(client->receive_i32(), PQ_ERR_NOID); // nothing to release, but the request was whole
}

TEST_F(DaemonTest, CommandIndexArrivingInPiecesIsNotLost)
{
    Request r = Request().i32(CMD_READ_STATUS);
    client->send(r.bytes().data(), 1);
    // The same 250 ms that end a request when its arguments are late do no harm here: an
    // incomplete index simply stays waiting in the socket until its last byte comes.
    std::this_thread::sleep_for(250ms); // several poll passes see only part of it
    client->send(r.bytes().data() + 1, 3);
    EXPECT_EQ(client->receive(20), idle_status);
}

TEST_F(DaemonTest, PauseInsideARequestGivesTimeout)
{
    // Six of the eight bytes: the index and half of the id. The length is passed to raw explicitly
    // because the two bytes are zeros, which would end a C string at once.
    client->send(Request().i32(CMD_RELEASE).raw("\0\0", 2));
    std::this_thread::sleep_for(250ms);
    client->send("\0\x05", 2); // arrives too late: discarded with the failure
    EXPECT_EQ(client->receive_i32(), PQ_ERR_TIMEOUT);
    EXPECT_TRUE(client->silent());
}

TEST_F(DaemonTest, CapabilityReadsOnAnEmptyRegistry)
{
    client->send(Request().i32(CMD_READ_CAPABILITY).i32(ACC_FIRST));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_NOID);
    client->send(Request().i32(CMD_READ_CAPABILITY).i32(ACC_NEXT));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_NOID);
    // 2 is not an access code the daemon accepts. The answer is PQ_ERR_ACCESS although the
    // registry is empty too, so the code is checked before any capability is looked for.
    client->send(Request().i32(CMD_READ_CAPABILITY).i32(2));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_ACCESS);
    client->send(Request().i32(CMD_READ_EVENT).i32(ACC_ID).u32(5));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_NOID);
    client->send(Request().i32(CMD_TRIGGER).u32(5));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_NOID);
}

// An interconnection request: mask, DC mask, n, offsets and weights.
static Request interconnection(const std::string &mask, int32_t n, int nch, double weight = 1.0,
                               int32_t mask_size = -1)
{
    // The mask and the DC mask each go out as m + 1 bytes, the digits and a terminator; the DC
    // mask is all zeros, so every input is AC-coupled.
    int32_t m = mask_size < 0 ? static_cast<int32_t>(mask.size()) : mask_size;
    Request r;
    r.i32(CMD_WRITE_INTERCONNECTION).i32(m).text(mask, m + 1).text(std::string(m, '0'), m + 1).i32(n);
    // One offset per input, then one weight for each pair of input and channel. nch must equal the
    // number of bits set in the mask for the request to be whole: mask "7" with n = 3 needs 3 + 9
    // = 12 doubles, which is 96 bytes.
    for (int j = 0; j < nch; j++)
        r.f64(0.0);
    for (int j = 0; j < nch * n; j++)
        r.f64(weight);
    return r;
}

TEST_F(DaemonTest, InterconnectionChecks)
{
    struct Case { const char *what; Request request; int32_t expected; };
    // The rows refused for their mask carry no offsets or weights, since no input can be counted
    // from such a mask. The rows run on one connection, so each also relies on the previous
    // request having been consumed completely.
    const Case cases[] = {
        {"no channel", interconnection("0", 1, 0), PQ_ERR_PARSE},
        {"upper case", interconnection("F", 1, 0), PQ_ERR_PARSE},
        {"17 channels", interconnection("7", 17, 3), PQ_ERR_CHANNEL},
        {"NaN weight", interconnection("7", 3, 3, NAN), PQ_ERR_PARSE},
        {"good", interconnection("7", 3, 3), PQ_OK},
        {"other layout while idle", interconnection("ff", 8, 8), PQ_OK},
    };
    for (const auto &c : cases) {
        client->send(c.request);
        EXPECT_EQ(client->receive_i32(), c.expected) << c.what;
        // Left-over offsets or weights would be taken for a new command index and draw a second
        // reply; silence shows that there were none.
        EXPECT_TRUE(client->silent(150)) << c.what;
    }
}

TEST_F(DaemonTest, InterconnectionMaskSizeFromTheWireIsBounded)
{
    // 65 is one more than the longest mask. Only two bytes follow the size, so a daemon that went
    // on to read a mask of 65 or 2^30 digits would answer with a time-out; PQ_ERR_PARSE shows that
    // the size alone decides.
    for (int32_t size : {0, -5, 65, 1 << 30}) {
        client->send(Request().i32(CMD_WRITE_INTERCONNECTION).i32(size).text("1", 2));
        EXPECT_EQ(client->receive_i32(), PQ_ERR_PARSE) << size;
    }
    // The longest accepted mask: 64 digits, one channel.
    client->send(interconnection(std::string(63, '0') + "1", 1, 1));
    EXPECT_EQ(client->receive_i32(), PQ_OK);
}

TEST_F(DaemonTest, InterconnectionMaskWithoutItsTerminatorIsCutAtItsSize)
{
    // The zero byte that should end the mask is "f": only the first m
    // characters count, so "1" is one channel, not five.
    Request r;
    // Read as two digits, "1f" would be 0x1f, five inputs, and the daemon would wait for 5 + 5
    // doubles where only 1 + 1 are sent. PQ_OK therefore proves that a single digit was used.
    r.i32(CMD_WRITE_INTERCONNECTION).i32(1).raw("1f", 2).raw("0f", 2).i32(1).f64(0).f64(1);
    client->send(r);
    EXPECT_EQ(client->receive_i32(), PQ_OK);
    EXPECT_TRUE(client->silent(150));
}

TEST_F(DaemonTest, WriteConfigChecksFieldByField)
{
    // The fields go out in the order frequency, mode, channel, windowing, voltage and flags. Each
    // refused row spoils one of them, so the status tells which check failed.
    auto config = [](int32_t f, int32_t mode, int32_t ch, int32_t win) {
        return Request().i32(CMD_WRITE_CONFIG).i32(f).i32(mode).i32(ch).i32(win).i32(230).u32(0x20000);
    };
    struct Case { const char *what; Request request; int32_t expected; };
    const Case cases[] = {
        {"frequency 2", config(2, 2, 0, 0), PQ_ERR_FREQUENCY},
        {"mode 6", config(0, 6, 0, 0), PQ_ERR_MODE},
        {"mode 3 before any interconnection", config(0, 3, 0, 0), PQ_ERR_CHANNEL},
        {"windowing 2", config(0, 2, 0, 2), PQ_ERR_WINDOWING},
        {"mode 2 takes any channel", config(1, 2, 9, 1), PQ_OK},
    };
    for (const auto &c : cases) {
        client->send(c.request);
        EXPECT_EQ(client->receive_i32(), c.expected) << c.what;
        EXPECT_TRUE(client->silent(150)) << c.what;
    }
    // Reads back what the last row of the table wrote, in the same field order, so the accepted
    // configuration has to stay last there.
    client->send(Request().i32(CMD_READ_CONFIG));
    EXPECT_EQ(client->receive_i32(), PQ_OK);
    auto c = client->receive(24);
    ASSERT_EQ(c.size(), 24u);
    EXPECT_EQ(pq_get_i32(&c[0]), 1);
    EXPECT_EQ(pq_get_i32(&c[4]), 2);
    EXPECT_EQ(pq_get_i32(&c[8]), 9);
    EXPECT_EQ(pq_get_i32(&c[12]), 1);
    EXPECT_EQ(pq_get_i32(&c[16]), 0); // the voltage is not kept
    EXPECT_EQ(pq_get_u32(&c[20]), 0x20000u);

    // Mask "7" with n = 3 creates channels 0 to 2. In mode 3 channel 2 is then the last one
    // accepted and 3 the first refused, whereas mode 2 took channel 9 without any interconnection.
    client->send(interconnection("7", 3, 3));
    EXPECT_EQ(client->receive_i32(), PQ_OK);
    client->send(config(0, 3, 2, 0));
    EXPECT_EQ(client->receive_i32(), PQ_OK);
    client->send(config(0, 3, 3, 0));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_CHANNEL);
}

TEST_F(DaemonTest, SysConfigRunAndReset)
{
    struct Case { uint32_t flags; uint32_t run_after; };
    // The rows build on each other: the run flag is switched on again before the last one, so that
    // flags 3 has to clear a set flag. Its bit 0 asks for running, yet the flag reads 0
    // afterwards.
    const Case cases[] = {{1, 1}, {0, 0}, {1, 1}, {3, 0}};
    for (const auto &c : cases) {
        client->send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(c.flags).i32(CMD_READ_SYS_CONFIG));
        EXPECT_EQ(client->receive_i32(), PQ_OK) << c.flags;
        // The second PQ_OK belongs to the read that was sent in the same packet as the write; the
        // run flag follows it.
        EXPECT_EQ(client->receive_i32(), PQ_OK) << c.flags;
        EXPECT_EQ(static_cast<uint32_t>(client->receive_i32()), c.run_after) << c.flags;
    }
}

TEST_F(DaemonTest, DumpNeedsTheConfirmationWord)
{
    // With seven of the eight bytes the word is never compared: the request is incomplete and ends
    // in a time-out. The next request has all eight bytes but the wrong text, so there the
    // comparison decides.
    client->send(Request().i32(CMD_DUMP_EN50160).raw(PQ_DUMP_CONFIRM_BYTES, 7));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(client->receive_i32(), PQ_ERR_TIMEOUT);

    client->send(Request().i32(CMD_DUMP_EN50160).raw("EN50160?", 8));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_CONFIRM);

    // Sent as two 32-bit words in network order, as the application does.
    client->send(Request().i32(CMD_DUMP_EN50160).u32(PQ_DUMP_CONFIRM_WORD0).u32(PQ_DUMP_CONFIRM_WORD1));
    EXPECT_EQ(client->receive_i32(), PQ_OK);
}

TEST_F(DaemonTest, TransientConfigWithABadRateIsRefused)
{
    Request r;
    // The body is an integer and eight doubles, 4 + 64 = 68 bytes, the same size the read returns
    // below. That read also shows that the doubles of the refused request were not left behind as
    // commands.
    r.i32(CMD_WRITE_TN_CONFIG).i32(0);
    for (int i = 0; i < 8; i++)
        r.f64(1.0);
    client->send(r);
    EXPECT_EQ(client->receive_i32(), PQ_ERR_TNRATE);
    client->send(Request().i32(CMD_READ_TN_CONFIG));
    EXPECT_EQ(client->receive_i32(), PQ_OK);
    EXPECT_EQ(client->receive(68).size(), 68u);
}

TEST_F(DaemonTest, ClientThatStopsReadingIsClosedWholeNeverSentACutReply)
{
    // Queue far more replies than the socket and the send buffer hold.
    Request one = Request().i32(CMD_READ_STATUS);
    // 100000 requests of 4 bytes ask for 2,000,000 bytes of replies, none of which the test reads
    // while sending.
    std::vector<unsigned char> requests;
    for (int i = 0; i < 100000; i++)
        requests.insert(requests.end(), one.bytes().begin(), one.bytes().end());
    size_t offset = 0;
    for (int round = 0; round < 250 && offset < requests.size(); round++) {
        // MSG_DONTWAIT is needed because the daemon may stop taking input, and a blocking send
        // would then hang the test. MSG_NOSIGNAL turns a write to a closed connection into an
        // error instead of a SIGPIPE that ends the test process. The 250 rounds sleep 5 s at most.
        ssize_t n = ::send(client->fd(), requests.data() + offset, requests.size() - offset,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN)
            break; // the daemon closed the connection
        if (n > 0)
            offset += static_cast<size_t>(n);
        else
            std::this_thread::sleep_for(20ms);
    }
    // More than 20000 requests must have gone out, which means over 400,000 bytes of replies,
    // before the overflow is expected in the log.
    ASSERT_GT(offset, 4u * 20000);
    ASSERT_TRUE(daemon->log_contains("reply does not fit the send buffer", 5000)) << daemon->log();

    // Everything that arrives is whole replies, then the end of the stream.
    std::vector<unsigned char> got;
    unsigned char buf[65536];
    for (;;) {
        // Zero is the end of the stream and a negative result a reset; both end the loop. The read
        // blocks, so it has to come after the log has shown that the reply did not fit.
        ssize_t n = read(client->fd(), buf, sizeof buf);
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    ASSERT_GT(got.size(), 0u);
    EXPECT_EQ(got.size() % 20, 0u);
    for (size_t off = 0; off + 20 <= got.size(); off += 20)
        ASSERT_EQ(std::vector<unsigned char>(got.begin() + off, got.begin() + off + 20), idle_status)
            << "at byte " << off;

    // The daemon and other clients are unaffected.
    DaemonClient other(daemon->socket_path());
    other.send(Request().i32(CMD_READ_STATUS));
    EXPECT_EQ(other.receive(20), idle_status);
}

TEST(DaemonStartup, SecondInstanceRefusesToStart)
{
    DaemonProcess first;
    std::string other_socket = first.dir() + "/other";
    // The refused instance also ends with 0, so the exit status cannot tell a refusal from a
    // start. The log line and the missing socket file do.
    EXPECT_EQ(first.run_other({"-f", "-l", other_socket}), 0);
    EXPECT_TRUE(first.log_contains("Process already running. Terminating."));
    EXPECT_NE(access(other_socket.c_str(), F_OK), 0) << "the second instance must not touch its socket";
    DaemonClient c(first.socket_path());
    c.send(Request().i32(CMD_READ_STATUS));
    EXPECT_EQ(c.receive(20), idle_status);
}

TEST(DaemonStartup, DaemonOnAnotherRootIsAnotherRecorder)
{
    DaemonProcess first;
    DaemonProcess second; // its own temporary root
    EXPECT_FALSE(second.log_contains("Process already running"));
    for (DaemonProcess *d : {&first, &second}) {
        DaemonClient c(d->socket_path());
        c.send(Request().i32(CMD_READ_STATUS));
        EXPECT_EQ(c.receive(20), idle_status);
    }
}

TEST(DaemonStartup, StaleSocketFileIsReplaced)
{
    char tmpl[] = "/tmp/pq_zavi_stale.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/sock";
    // A socket file with no server behind it, as a crashed run leaves.
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    // bind creates the file in the folder and close does not remove it. The stat below makes sure
    // that the stale file really is there before the daemon starts.
    ASSERT_EQ(bind(s, reinterpret_cast<struct sockaddr *>(&a), sizeof a), 0);
    close(s);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    {
        DaemonProcess daemon({"-f", "-l", path}, path);
        DaemonClient c(path);
        c.send(Request().i32(CMD_READ_STATUS));
        EXPECT_EQ(c.receive(20), idle_status);
        EXPECT_TRUE(daemon.log_contains("Listening at " + path));
    }
    // The empty branch only uses the result of system; a folder that cannot be removed does not
    // fail the test.
    if (system(("rm -rf '" + dir + "'").c_str()) != 0) {
    }
}

TEST(DaemonStartup, SocketInUseIsNotTaken)
{
    DaemonProcess first;
    // Another program name, so that the instance check lets it through to
    // the probe of the socket.
    std::string copy = first.dir() + "/pq_other_daemon";
    ASSERT_EQ(system((std::string("cp '") + PQ_DAEMON_PATH + "' '" + copy + "'").c_str()), 0);
    EXPECT_EQ(first.run_other({"-f", "-l", first.socket_path()}, copy), 0);
    EXPECT_TRUE(first.log_contains("Socket is in use.")) << first.log();
    EXPECT_TRUE(first.log_contains("Cannot bind to socket. Terminating."));
    // The first daemon must still be reachable through its path: unlike the stale file above, a
    // socket that somebody answers on may not be replaced.
    DaemonClient c(first.socket_path());
    c.send(Request().i32(CMD_READ_STATUS));
    EXPECT_EQ(c.receive(20), idle_status);
}

TEST(DaemonStartup, HelpPrintsTheUsageAndStartsNothing)
{
    char tmpl[] = "/tmp/pq_zavi_root.XXXXXX";
    std::string root = mkdtemp(tmpl);
    // The default socket is tmp/pq_sock below PQ_ROOT. The folder has to exist, or the check for a
    // missing socket further down would pass even if a daemon had tried to start.
    ASSERT_EQ(mkdir((root + "/tmp").c_str(), 0755), 0);
    for (const char *option : {"-h", "--help"}) {
        std::string cmd = "PQ_ROOT='" + root + "' PQ_ZAVI_LOG='" + root + "/zavi.log' '" + PQ_DAEMON_PATH + "' " + option;
        FILE *out = popen(cmd.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buf[256];
        size_t n;
        // Reads to the end of the output before pclose, so that the program is never cut off while
        // printing and its exit status is its own.
        while ((n = fread(buf, 1, sizeof buf, out)) > 0)
            text.append(buf, n);
        int status = pclose(out);
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 0) << option;
        for (const char *o : {"-l path", "-p port", "-i address", "-d", "-f"})
            EXPECT_NE(text.find(o), std::string::npos) << option << ": " << o << " in\n" << text;
        struct stat st;
        EXPECT_NE(stat((root + "/tmp/pq_sock").c_str(), &st), 0) << option << ": a daemon started";
    }
    if (system(("rm -rf '" + root + "'").c_str()) != 0) {
    }
}

TEST(DaemonStartup, WrongOptionsFallBackToTheDefaultSocket)
{
    char tmpl[] = "/tmp/pq_zavi_root.XXXXXX";
    std::string root = mkdtemp(tmpl);
    ASSERT_EQ(mkdir((root + "/tmp").c_str(), 0755), 0);
    // Set before the daemon is created, because a child process takes over the environment it is
    // started with. It is unset afterwards so that later tests in this process do not inherit a
    // root that has been deleted.
    setenv("PQ_ROOT", root.c_str(), 1);
    {
        // A socket path and a port together are refused, and neither is used: the daemon has to
        // answer at the default path below the root.
        DaemonProcess daemon({"-f", "-l", "/x", "-p", "4000"}, root + "/tmp/pq_sock");
        EXPECT_TRUE(daemon.log_contains("Wrong command line options. Using defaults."));
        DaemonClient c(root + "/tmp/pq_sock");
        c.send(Request().i32(CMD_READ_STATUS));
        EXPECT_EQ(c.receive(20), idle_status);
    }
    unsetenv("PQ_ROOT");
    if (system(("rm -rf '" + root + "'").c_str()) != 0) {
    }
}

TEST(DaemonConnections, The701stConnectionIsClosed)
{
    struct rlimit lim;
    getrlimit(RLIMIT_NOFILE, &lim);
    // The test holds over 700 descriptors and so does the daemon, which inherits the limit and
    // must therefore start after this. The soft limit rises to 4096 or to the hard limit if that
    // is lower: 256 with a hard limit of 2048 becomes 2048.
    if (lim.rlim_cur < 1024 && lim.rlim_max >= 1024) {
        lim.rlim_cur = lim.rlim_max < 4096 ? lim.rlim_max : 4096;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    DaemonProcess daemon;
    std::vector<std::unique_ptr<DaemonClient>> clients;
    for (int i = 0; i < 700; i++) {
        clients.push_back(std::make_unique<DaemonClient>(daemon.socket_path()));
        ASSERT_TRUE(clients.back()->connected()) << i;
    }
    // Every one of the 700 is registered before the next comes.
    clients.back()->send(Request().i32(CMD_READ_STATUS));
    EXPECT_EQ(clients.back()->receive(20), idle_status);

    DaemonClient extra(daemon.socket_path());
    // Connecting succeeds even with a full table, because the kernel completes the connection
    // before the daemon accepts it. The refusal shows only as the close that follows.
    ASSERT_TRUE(extra.connected());
    EXPECT_TRUE(extra.closed_by_peer());
    EXPECT_TRUE(daemon.log_contains("new connection cannot be registered (fd="));

    // Room again once one leaves.
    clients.front().reset();
    // Gives the daemon time to notice the closed connection and free its entry before the next
    // client arrives.
    std::this_thread::sleep_for(300ms);
    DaemonClient again(daemon.socket_path());
    again.send(Request().i32(CMD_READ_STATUS));
    EXPECT_EQ(again.receive(20), idle_status);
}

TEST(DaemonStartup, DetachesOnlyAfterTheSocketListens)
{
    DaemonProcess holder; // gives a folder and a log
    // No running instance may remain, or the one started below would refuse. SIGKILL leaves the
    // holder no chance to clean up, and the pause lets the process disappear.
    kill(holder.pid(), SIGKILL);
    std::this_thread::sleep_for(100ms);
    std::string path = holder.dir() + "/detached";
    // Without -f the parent ends with 0 once the child exists...
    EXPECT_EQ(holder.run_other({"-l", path}), 0);
    // ...and the socket accepts at once.
    DaemonClient c(path);
    ASSERT_TRUE(c.connected());
    c.send(Request().i32(CMD_READ_STATUS));
    EXPECT_EQ(c.receive(20), idle_status);
    // The detached daemon is not the process that run_other waited for, so it is found by its
    // command line, which the path in the temporary folder makes unique.
    if (system(("pkill -KILL -f 'pq_cv2_zavi -l " + path + "'").c_str()) != 0) {
    }
}
