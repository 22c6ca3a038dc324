/* client and iecmon against the real daemon, started by the shared
 * daemon fixture on a private socket. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "daemon_fixture.h"
#include "pty_process.h"

namespace {

// Runs the two command-line programs on a pseudo-terminal against a live daemon and checks what
// they print, what they write and what they leave behind in the daemon. A test first writes
// iecmon's input files into the daemon's folder, then starts the program there, since iecmon is
// given no path to them. The fixture's own client stays connected alongside and asks the daemon
// directly for its state, so a program's effect is not judged by its output alone.
const int WAIT_MS = 10000;

class ClientsOnDaemon : public DaemonTest {
protected:
    void write_file(const std::string &name, const std::string &content)
    {
        // The temporary stream closes at the end of this statement, so the content is written out
        // before a program is started on it.
        std::ofstream(daemon->dir() + "/" + name, std::ios::binary) << content;
    }
    std::string read_file(const std::string &path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    /* The sample lines of the one output file of the run, the header cut off. */
    std::vector<std::string> sample_lines()
    {
        std::string run;
        DIR *d = opendir(daemon->dir().c_str());
        while (struct dirent *e = readdir(d))
            if (strlen(e->d_name) == 15 && e->d_name[8] == '_')
                run = e->d_name;
        closedir(d);
        std::string path;
        if (!run.empty()) {
            DIR *r = opendir((daemon->dir() + "/" + run).c_str());
            while (struct dirent *e = readdir(r))
                if (e->d_name[0] != '.')
                    path = daemon->dir() + "/" + run + "/" + e->d_name;
            closedir(r);
        }
        std::string body = path.empty() ? "" : read_file(path);
        size_t at = body.find("Requested number of samples:");
        std::vector<std::string> lines;
        if (at == std::string::npos)
            return lines;
        // The samples begin after the first blank line that follows the marker, and the 2 steps
        // over both newlines. Without the marker the list stays empty, so a size check in the test
        // fails.
        std::istringstream in(body.substr(body.find("\n\n", at) + 2));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    /* Channel 0 of the simulated recorder: 50 counts per volt. */
    void configure_channel_0()
    {
        // The weight 0.02 is 1/50 and turns counts into volts: 11500 counts become 230 V. The 0.0
        // line before it is the offset.
        write_file("iecmon.conf", "unaddr " + daemon->socket_path() + "\n"
                                  "interconnection 1 0x31 0x0 0x30 0x0 1\n"
                                  "  0.0\n"
                                  "  0.02\n"
                                  "conf 0 2 0 0 230 0\n");
    }
    // The daemon's count of registered capabilities, the fifth 32-bit word of the 20-byte status
    // reply. It includes those of other connections, which is how the fixture's client sees
    // iecmon's. A short reply gives -1, so it cannot pass for "none left".
    int32_t capabilities_left()
    {
        client->send(Request().i32(CMD_READ_STATUS));
        auto status = client->receive(20);
        return status.size() == 20 ? pq_get_i32(status.data() + 16) : -1;
    }
    std::unique_ptr<PtyProcess> start(const std::string &program, const std::vector<std::string> &args)
    {
        // The program's own path goes in as the first argument, as execve expects. TERM is fixed
        // so that the screen output does not depend on where the tests run.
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
    // The reply is -12 as a big-endian 32-bit number. read_until searches all output since the
    // start, so the text awaited must not occur in an earlier reply.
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
    // With nothing to measure iecmon configures the daemon and ends by itself, so no signal or key
    // is needed.
    write_file("iecmon.in", "# no capabilities yet\n");
    auto iecmon = start(IECMON_PATH, {});
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 0) << iecmon->output();
    EXPECT_NE(iecmon->output().find("Ended at: "), std::string::npos) << iecmon->output();

    /* The run flag that iecmon set is in the daemon's system configuration. */
    client->send(Request().i32(CMD_READ_SYS_CONFIG));
    // The reply starts with a status word; the configuration flags follow only as the next word.
    // The mask below leaves other flags free to be set.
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
    // 255 is iecmon's own exit status: a time-out would give -1, and a failed chdir or exec 126 or
    // 127.
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 255);
    EXPECT_NE(iecmon->output().find("Command CMD_WRITE_CONF not accepted."), std::string::npos) << iecmon->output();
}

/* The simulated recorder's phase 1 is 230 V RMS; 200 ms values of a
 * square-rooted mean square come within a volt of it. */
TEST_F(ClientsOnDaemon, IecmonWritesTheMeasuredVoltageAndReleasesItsCapability)
{
    configure_channel_0();
    // The last field is the number of samples to take: 5 here gives five lines, and -1 in later
    // tests keeps iecmon measuring until it is stopped.
    write_file("iecmon.in", "U1 0 0 3 2 0 0 0 0 100 0 5\n");
    auto iecmon = start(IECMON_PATH, {"-t", "0"});
    ASSERT_EQ(iecmon->wait_exit(30000), 0) << iecmon->output();
    auto lines = sample_lines();
    ASSERT_EQ(lines.size(), 5u) << iecmon->output();
    /* "dd/mm/yyyy hh:mm:ss.nnnnnnnnn" (29 characters), a blank, the value
     * right-aligned in 11 characters with 5 decimals, " (0x", 8 digits, ")". */
    for (const auto &line : lines) {
        int day, month, year, hour, minute, second, used = 0;
        unsigned ns, status;
        double value;
        // %n is not counted in the result, so nine conversions is a full match. It stores the
        // characters consumed, which must equal the line's length, or something trails the status.
        ASSERT_EQ(sscanf(line.c_str(), "%2d/%2d/%4d %2d:%2d:%2d.%9u %lf (0x%8x)%n", &day, &month, &year, &hour,
                         &minute, &second, &ns, &value, &status, &used),
                  9)
            << line;
        EXPECT_EQ(used, static_cast<int>(line.size())) << line;
        // sscanf skips blanks and accepts shorter numbers, so the column layout is checked
        // separately. The total is 54 characters: the value fills positions 30 to 40, and its
        // point at 54 - 19 = 35 leaves five decimals.
        ASSERT_EQ(line.size(), 29u + 1 + 11 + 13) << line;
        EXPECT_EQ(line[2], '/') << line;
        EXPECT_EQ(line[19], '.') << line;
        EXPECT_EQ(line.substr(line.size() - 13, 4), " (0x") << line;
        EXPECT_EQ(line.substr(line.size() - 19, 1), ".") << line; /* 5 decimals */
        EXPECT_NEAR(value, 230.0, 1.0) << line;
    }
    EXPECT_EQ(capabilities_left(), 0);
}

TEST_F(ClientsOnDaemon, IecmonQuietWritesOnlyTheValues)
{
    configure_channel_0();
    write_file("iecmon.in", "U1 0 0 3 2 0 0 0 0 100 0 3\n");
    auto iecmon = start(IECMON_PATH, {"-t", "0", "-q"});
    ASSERT_EQ(iecmon->wait_exit(30000), 0) << iecmon->output();
    auto lines = sample_lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto &line : lines) {
        // Only the 11-character value column remains, without the time before it or the status
        // after it.
        EXPECT_EQ(line.size(), 11u) << line;
        EXPECT_NEAR(atof(line.c_str()), 230.0, 1.0) << line;
    }
}

TEST_F(ClientsOnDaemon, InterruptReleasesEveryCapabilityIecmonRegistered)
{
    configure_channel_0();
    write_file("iecmon.in", "U1 0 0 3 2 0 0 0 0 100 0 -1\nU1b 0 0 3 2 0 0 0 0 100 0 -1\n");
    auto iecmon = start(IECMON_PATH, {"-t", "0"});
    // Waits until both registrations are in, at least 6 s (300 times 20 ms) before giving up. An
    // earlier interrupt would leave fewer than two capabilities to release and prove less.
    for (int i = 0; i < 300 && capabilities_left() < 2; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(capabilities_left(), 2) << iecmon->output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    iecmon->signal(SIGINT);
    // Exit status 0 shows that iecmon handled the signal: dying of SIGINT (2) would be reported as
    // 130.
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 0) << iecmon->output();
    EXPECT_EQ(capabilities_left(), 0);
}

TEST_F(ClientsOnDaemon, IecmonDisplayShowsTheVoltage)
{
    configure_channel_0();
    write_file("iecmon.in", "U1 0 0 3 2 0 0 0 0 100 0 -1\n");
    auto iecmon = start(IECMON_PATH, {"-t", "0", "-d"});
    /* The screen is drawn with cursor moves; the value's digits show. */
    ASSERT_TRUE(iecmon->read_until("230.", 30000)) << iecmon->output();
    // A single key without Enter ends the display, and the capability must be released on this way
    // out too.
    iecmon->type("q");
    EXPECT_EQ(iecmon->wait_exit(WAIT_MS), 0) << iecmon->output();
    EXPECT_EQ(capabilities_left(), 0);
}

} // namespace
