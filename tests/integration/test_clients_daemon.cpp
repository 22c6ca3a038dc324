/* client and iecmon against the real daemon, started by the shared
 * daemon fixture on a private socket. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "daemon_fixture.h"
#include "pty_process.h"

namespace {

const int WAIT_MS = 10000;

class ClientsOnDaemon : public DaemonTest {
protected:
    void write_file(const std::string &name, const std::string &content)
    {
        std::ofstream(daemon->dir() + "/" + name, std::ios::binary) << content;
    }
    std::unique_ptr<PtyProcess> start(const std::string &program, const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<PtyProcess>(argv, std::vector<std::string>{"TERM=xterm"}, daemon->dir());
    }
};

TEST_F(ClientsOnDaemon, ClientPrintsTheStatusReplyInHexAndQuits)
{
    auto console = start(CLIENT_PATH, {"-l", daemon->socket_path()});
    ASSERT_TRUE(console->read_until("hex> ", WAIT_MS)) << console->output();
    console->type("8\r");
    /* status 0, protocol version 1.1, no triggers, events or capabilities */
    ASSERT_TRUE(console->read_until("00 00 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 \r\n", WAIT_MS))
        << console->output();
    /* Releasing an id that was never given out. */
    console->type("0x00000009 12345\r");
    ASSERT_TRUE(console->read_until("ff ff ff f4 \r\n", WAIT_MS)) << console->output();
    console->type("quit\r");
    EXPECT_EQ(console->wait_exit(WAIT_MS), 0) << console->output();
}

TEST_F(ClientsOnDaemon, IecmonConfiguresTheDaemonAndSetsItRunning)
{
    write_file("iecmon.conf", "# the daemon under test\n"
                              "unaddr " + daemon->socket_path() + "\n"
                              "# three voltage channels straight through, no DC inputs\n"
                              "interconnection 1 0x37 0x0 0x30 0x0 3\n"
                              "  0.0 0.0 0.0\n"
                              "  1.0 0.0 0.0\n"
                              "  0.0 1.0 0.0\n"
                              "  0.0 0.0 1.0\n"
                              "conf 0 2 0 0 230 0\n"
                              "sys_conf 0\n");
    write_file("iecmon.in", "# no capabilities yet\n");
    auto iecmon = start(IECMON_PATH, {});
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 0) << iecmon->output();
    EXPECT_NE(iecmon->output().find("Ended at: "), std::string::npos) << iecmon->output();

    /* The run flag that iecmon set is in the daemon's system configuration. */
    client->send(Request().i32(CMD_READ_SYS_CONFIG));
    ASSERT_EQ(client->receive_i32(), 0);
    EXPECT_EQ(static_cast<uint32_t>(client->receive_i32()) & SYS_CONFIG_RUN, SYS_CONFIG_RUN);
    client->send(Request().i32(CMD_READ_STATUS));
    auto status = client->receive(20);
    ASSERT_EQ(status.size(), 20u);
    EXPECT_EQ(pq_get_i32(status.data() + 16), 0);
}

TEST_F(ClientsOnDaemon, IecmonStopsAtAConfigurationTheDaemonRefuses)
{
    /* PLL mode 9 does not exist. */
    write_file("iecmon.conf", "unaddr " + daemon->socket_path() + "\nconf 0 9 0 0 230 0\n");
    write_file("iecmon.in", "");
    auto iecmon = start(IECMON_PATH, {});
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 255);
    EXPECT_NE(iecmon->output().find("Command CMD_WRITE_CONF not accepted."), std::string::npos) << iecmon->output();
}

} // namespace
