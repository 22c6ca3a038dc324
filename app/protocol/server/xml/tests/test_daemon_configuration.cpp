// write_daemon_configuration and read_daemon_configuration against a
// scripted daemon: the word each request sends, the run flag each reply
// shows, and the failures with the daemon's error code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "TFakeDaemon.h"
#include "TProtocolFixture.h"

namespace {

// Runs command XML through the protocol while a fake daemon on a local socket plays the other
// side. The socket path travels through the shared configuration: a test creates a daemon, loads
// its path, scripts pairs of expected request and reply, starts it and only then runs the command.
// The reply text, the result flag and the bytes the daemon received are then compared. These
// numbers are the request codes that open each message on the wire.
const int ReadSysConfig = 16;
const int WriteSysConfig = 15;
const int ReadStatus = 8;
// Follows the failed command in each expected reply that ends in an error, before the closing tag
// of the set.
const std::string ConfigurationStopLine =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

std::string ConfigurationHeader(const std::string &user)
{
    return "<command_set_result>\n  <user>\n    <name>" + user + "</name>\n    <secret></secret>\n  </user>\n";
}

std::string ConfigurationCommand(const std::string &type, const std::string &result)
{
    return "  <command type='" + type + "'>\n    <result>\n" + result + "    </result>\n  </command>\n";
}

class DaemonConfiguration : public TProtocolFixture {
protected:
    // The configuration is a single shared instance that outlives the test, so it must not keep
    // the path of a daemon that is about to go. Directory belongs to the base class and still
    // exists while this body runs.
    ~DaemonConfiguration() override { UseSocket(Directory.Path("no_daemon")); }

    // Returns void because ASSERT_TRUE needs that. A failed load leaves only this function, and
    // the caller carries on with the configuration as it is.
    void UseSocket(const std::string &path)
    {
        const std::string file = Directory.Path("socket.xml");
        WriteFile(file, "<cv2app><clients><zavi><socket_path>" + path + "</socket_path></zavi></clients></cv2app>");
        ASSERT_TRUE(TConfiguration::Instance()->LoadValues(file.c_str()));
    }

    // A fresh daemon for one command (it serves one connection).
    TFakeDaemon &NewDaemon()
    {
        // The assignment destroys the previous daemon, so a reference returned by an earlier call
        // is dead after the next one.
        Daemon = std::make_unique<TFakeDaemon>();
        UseSocket(Daemon->Path());
        return *Daemon;
    }

    std::unique_ptr<TFakeDaemon> Daemon;
};

// The command reads the word, changes the bits named in the request and writes the word back. Run
// is bit 0 and reset is bit 1: a reported 1 with run 'no' and reset 'yes' becomes 2, and with
// reset 'yes' alone it becomes 3. Only the exact text 'yes' sets a bit, so 'YES', '1' and 'true'
// clear run, while a flag that is not named keeps its reported value.
TEST_F(DaemonConfiguration, TheWordSentIsTheReportedOneWithTheNamedFlagsChanged)
{
    const struct {
        uint32_t reported;
        std::string flags;
        uint32_t sent;
    } cases[] = {
        {0, "<run>yes</run>", 1},
        {1, "<run>yes</run>", 1},
        {0, "<run>no</run><reset>yes</reset>", 2},
        {1, "<run>no</run><reset>yes</reset>", 2},
        {1, "<run>YES</run>", 0},
        {1, "<run>1</run>", 0},
        {1, "<run>true</run>", 0},
        {1, "", 1},
        {0, "", 0},
        {1, "<reset>yes</reset>", 3},
    };
    for (const auto &c : cases) {
        TFakeDaemon &daemon = NewDaemon();
        // Both steps belong to one daemon, which serves one connection, so the read and the write
        // have to share it.
        daemon.Step(TWire().I(ReadSysConfig), TWire().I(0).U(c.reported));
        daemon.Step(TWire().I(WriteSysConfig).U(c.sent), TWire().I(0));
        daemon.Start();
        // Starts as the opposite of the expected outcome, so a Run that never sets it is noticed.
        bool result = false;
        const std::string reply =
            Run(AsAdministrator("<command type='write_daemon_configuration'><flags>" + c.flags + "</flags></command>"),
                &result);
        EXPECT_TRUE(result) << c.flags;
        EXPECT_EQ(reply, ConfigurationHeader("chief") +
                             ConfigurationCommand("write_daemon_configuration", "      <success/>\n") +
                             "</command_set_result>");
        ASSERT_TRUE(daemon.Served()) << c.flags;
        EXPECT_EQ(Hex(daemon.Received()), Hex(TWire().I(ReadSysConfig).I(WriteSysConfig).U(c.sent))) << c.flags;
    }
}

TEST_F(DaemonConfiguration, TheRunFlagAsTheDaemonReportsIt)
{
    // Word 3 has the reset bit set as well: 3 & 1 is 1, so run must still read as 'yes'. Comparing
    // the whole word with 1 would fail here.
    for (const uint32_t word : {1u, 0u, 3u}) {
        TFakeDaemon &daemon = NewDaemon();
        daemon.Step(TWire().I(ReadSysConfig), TWire().I(0).U(word));
        daemon.Start();
        bool result = false;
        const std::string reply = Run(AsAdministrator("<command type='read_daemon_configuration'/>"), &result);
        EXPECT_TRUE(result);
        const std::string run = (word & 1) != 0 ? "<run value='1'>yes</run>" : "<run value='0'>no</run>";
        EXPECT_EQ(reply, ConfigurationHeader("chief") +
                             ConfigurationCommand("read_daemon_configuration",
                                     "      <success/>\n      <flags>\n        " + run + "\n      </flags>\n") +
                             "</command_set_result>");
        EXPECT_EQ(XmlLint(reply), "");
    }
}

TEST_F(DaemonConfiguration, DaemonFailuresCarryTheDaemonCode)
{
    // A status other than 0: the client's text for it.
    TFakeDaemon &daemon = NewDaemon();
    // The read succeeds, so the failure below can only come from the write.
    daemon.Step(TWire().I(ReadSysConfig), TWire().I(0).U(0));
    daemon.Step(TWire().I(WriteSysConfig).U(1), TWire().I(-12));
    daemon.Start();
    bool result = true;
    EXPECT_EQ(Run(AsAdministrator("<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>"),
                  &result),
              ConfigurationHeader("chief") +
                  ConfigurationCommand("write_daemon_configuration", "      <failure id='14'>Invalid id</failure>\n") +
                  ConfigurationStopLine + "</command_set_result>");
    EXPECT_FALSE(result);

    // Nobody listening: the header was already out when the work failed.
    UseSocket(Directory.Path("no_daemon"));
    for (const char *type : {"write_daemon_configuration", "read_daemon_configuration"}) {
        result = true;
        EXPECT_EQ(
            Run(AsAdministrator(std::string("<command type='") + type + "'><flags><run>yes</run></flags></command>"),
                &result),
            ConfigurationHeader("chief") +
                ConfigurationCommand(
                    type, "      <failure id='14'>Exception: unable to read/write from IEC Daemon.</failure>\n") +
                ConfigurationStopLine + "</command_set_result>")
            << type;
        EXPECT_FALSE(result);
    }
}

// get_status keeps its connection to the daemon from one request to the
// next (the stand-in serves one connection only), and a kept connection
// whose daemon went away costs no answer: the request connects afresh.
TEST_F(DaemonConfiguration, StatusQueriesKeepTheirConnectionAndOutliveTheDaemonsRestart)
{
    // Cuts out the text between the triggers tag, which is 10 characters long, and the next '<'. A
    // reply without the tag gives 'none', which matches no expected count.
    auto triggers = [this] {
        const std::string reply = Run(AsAdministrator("<command type='get_status'/>"));
        const std::string::size_type at = reply.find("<triggers>");
        return at == std::string::npos ? std::string("none") : reply.substr(at + 10, reply.find('<', at + 10) - at - 10);
    };
    // The configured socket is a link: a restarted daemon is found where the
    // old one was, with nothing in the configuration changed.
    const std::string link = Directory.Path("zavi_link");
    // Held by pointer so that it can be destroyed in the middle of the test, as a daemon that goes
    // away would be.
    auto first = std::make_unique<TFakeDaemon>();
    ASSERT_EQ(symlink(first->Path().c_str(), link.c_str()), 0);
    UseSocket(link);
    // The third number of the reply is the trigger count. It differs from step to step, so each
    // answer can be told from the one before, and the 2 arrives only if the second request uses
    // the connection of the first.
    first->Step(TWire().I(ReadStatus), TWire().I(0).I(0x10001).I(1).I(0).I(0));
    first->Step(TWire().I(ReadStatus), TWire().I(0).I(0x10001).I(2).I(0).I(0));
    first->Start();
    EXPECT_EQ(triggers(), "1");
    EXPECT_EQ(triggers(), "2");
    ASSERT_TRUE(first->Served());
    first.reset();

    TFakeDaemon second;
    // symlink fails when the name already exists, so the old link has to go before the new one is
    // made.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(second.Path().c_str(), link.c_str()), 0);
    second.Step(TWire().I(ReadStatus), TWire().I(0).I(0x10001).I(3).I(0).I(0));
    second.Start();
    EXPECT_EQ(triggers(), "3");
    EXPECT_TRUE(second.Served());
}

// Without a login the user is 'anonymous' and the refusal comes from the rights check. Its command
// element is indented differently from that of a command that ran, and its failure carries no id.
TEST_F(DaemonConfiguration, OnlyALoginMayTouchTheFlags)
{
    for (const char *type : {"write_daemon_configuration", "read_daemon_configuration"}) {
        bool result = true;
        EXPECT_EQ(Run(std::string("<command_set><command type='") + type + "'/></command_set>", &result),
                  ConfigurationHeader("anonymous") + " <command type='" + type +
                      "'>\n   <result>\n     <failure>User anonymous has no right to perform requested action, or "
                      "anonymous&apos;s secret is invalid.</failure>\n   </result>\n </command>\n" +
                      ConfigurationStopLine + "</command_set_result>");
        EXPECT_FALSE(result);
    }
}

} // namespace
