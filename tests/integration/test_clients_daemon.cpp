/* client and iecmon against the real daemon on a private socket. The
 * daemon runs once per machine, so these tests hold the pq_daemon lock. */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "clients_fixture.h"
#include "libiecd.h"
#include "pq_util.h"
#include "pty_process.h"

namespace {

const int WAIT_MS = 10000;

class RealDaemon : public ClientsTest {
protected:
    void SetUp() override
    {
        ClientsTest::SetUp();
        log = dir + "/zavi.log";
        /* A daemon of another checkout on this machine makes ours step
         * back ("already running"); it is tried again for a while. */
        for (int attempt = 0; attempt < 100; attempt++) {
            daemon = std::make_unique<PtyProcess>(std::vector<std::string>{ZAVI_PATH, "-f", "-l", sock()},
                                                  std::vector<std::string>{"PQ_ZAVI_LOG=" + log, "PQ_ROOT=" + dir},
                                                  dir);
            for (int i = 0; i < 500 && !connectable(); i++) {
                if (read_file("zavi.log").find("already running") != std::string::npos)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (connectable())
                break;
            daemon->wait_exit(1000);
            unlink(log.c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(connectable()) << read_file("zavi.log");
    }
    void TearDown() override
    {
        daemon->signal(SIGINT);
        if (daemon->wait_exit(5000) < 0)
            ADD_FAILURE() << "the daemon did not end on SIGINT";
        ClientsTest::TearDown();
    }
    bool connectable()
    {
        cmd_options_t opt = {};
        std::string path = sock();
        opt.local = path.c_str();
        int fd = -1;
        testing::internal::CaptureStdout();
        int ret = init_connect(&fd, &opt);
        testing::internal::GetCapturedStdout();
        if (ret == 0)
            close(fd);
        return ret == 0;
    }
    /* One raw exchange on a connection of its own. */
    std::vector<unsigned char> exchange(const std::vector<unsigned char> &request, size_t reply_size)
    {
        cmd_options_t opt = {};
        std::string path = sock();
        opt.local = path.c_str();
        int fd = -1;
        std::vector<unsigned char> reply(reply_size);
        if (init_connect(&fd, &opt) < 0)
            return {};
        write_loop(fd, request.data(), request.size());
        int got = read_timeout(fd, reply.data(), reply.size(), 5000);
        close(fd);
        if (got != static_cast<int>(reply_size))
            return {};
        return reply;
    }
    std::string log;
    std::unique_ptr<PtyProcess> daemon;
};

TEST_F(RealDaemon, ClientPrintsTheStatusReplyInHexAndQuits)
{
    PtyProcess client({CLIENT_PATH, "-l", sock()}, {"TERM=xterm"}, dir);
    ASSERT_TRUE(client.read_until("hex> ", WAIT_MS)) << client.output();
    client.type("8\r");
    /* status 0, protocol version 1.1, no triggers, events or capabilities */
    ASSERT_TRUE(client.read_until("00 00 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 \r\n", WAIT_MS))
        << client.output();
    client.type("0x00000009 12345\r");
    ASSERT_TRUE(client.read_until("ff ff ff f4 \r\n", WAIT_MS)) << client.output();
    client.type("quit\r");
    EXPECT_EQ(client.wait_exit(WAIT_MS), 0) << client.output();
}

TEST_F(RealDaemon, IecmonConfiguresTheDaemonAndSetsItRunning)
{
    write_file("iecmon.conf", "# the daemon under test\n"
                              "unaddr " + sock() + "\n"
                              "# three voltage channels straight through, no DC inputs\n"
                              "interconnection 1 0x37 0x0 0x30 0x0 3\n"
                              "  0.0 0.0 0.0\n"
                              "  1.0 0.0 0.0\n"
                              "  0.0 1.0 0.0\n"
                              "  0.0 0.0 1.0\n"
                              "conf 0 2 0 0 230 0\n"
                              "sys_conf 0\n");
    write_file("iecmon.in", "# no capabilities yet\n");
    PtyProcess iecmon({IECMON_PATH}, {"TERM=xterm"}, dir);
    EXPECT_EQ(iecmon.wait_exit(WAIT_MS), 0) << iecmon.output();
    EXPECT_NE(iecmon.output().find("Ended at: "), std::string::npos) << iecmon.output();

    /* The run flag that iecmon set is in the daemon's system configuration. */
    std::vector<unsigned char> sys = exchange({0, 0, 0, CMD_READ_SYS_CONFIG}, 8);
    ASSERT_EQ(sys.size(), 8u);
    EXPECT_EQ(pq_get_i32(sys.data()), 0);
    EXPECT_EQ(pq_get_u32(sys.data() + 4) & SYS_CONFIG_RUN, SYS_CONFIG_RUN);
    std::vector<unsigned char> status = exchange({0, 0, 0, CMD_READ_STATUS}, 20);
    ASSERT_EQ(status.size(), 20u);
    EXPECT_EQ(pq_get_i32(status.data() + 16), 0);
}

TEST_F(RealDaemon, IecmonStopsAtAConfigurationTheDaemonRefuses)
{
    /* PLL mode 9 does not exist. */
    write_file("iecmon.conf", "unaddr " + sock() + "\nconf 0 9 0 0 230 0\n");
    write_file("iecmon.in", "");
    PtyProcess iecmon({IECMON_PATH}, {"TERM=xterm"}, dir);
    EXPECT_EQ(iecmon.wait_exit(WAIT_MS), 255);
    EXPECT_NE(iecmon.output().find("Command CMD_WRITE_CONF not accepted."), std::string::npos) << iecmon.output();
}

} // namespace
