// write_daemon_configuration and read_daemon_configuration against a
// scripted daemon: the word each request sends, the run flag each reply
// shows, and the failures with the daemon's error code.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TFakeDaemon.h"
#include "TProtocolFixture.h"

namespace {

const int ReadSysConfig = 16;
const int WriteSysConfig = 15;
const std::string StopLine = "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

std::string Header(const std::string &user)
{
    return "<command_set_result>\n  <user>\n    <name>" + user + "</name>\n    <secret></secret>\n  </user>\n";
}

std::string Command(const std::string &type, const std::string &result)
{
    return "  <command type='" + type + "'>\n    <result>\n" + result + "    </result>\n  </command>\n";
}

class DaemonConfiguration : public TProtocolFixture {
protected:
    ~DaemonConfiguration() override { UseSocket(Directory.Path("no_daemon")); }

    void UseSocket(const std::string &path)
    {
        const std::string file = Directory.Path("socket.xml");
        WriteFile(file, "<cv2app><clients><zavi><socket_path>" + path + "</socket_path></zavi></clients></cv2app>");
        ASSERT_TRUE(TConfiguration::Instance()->LoadValues(file.c_str()));
    }

    // A fresh daemon for one command (it serves one connection).
    TFakeDaemon &NewDaemon()
    {
        Daemon = std::make_unique<TFakeDaemon>();
        UseSocket(Daemon->Path());
        return *Daemon;
    }

    std::unique_ptr<TFakeDaemon> Daemon;
};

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
        daemon.Step(TWire().I(ReadSysConfig), TWire().I(0).U(c.reported));
        daemon.Step(TWire().I(WriteSysConfig).U(c.sent), TWire().I(0));
        daemon.Start();
        bool result = false;
        const std::string reply =
            Run(AsAdministrator("<command type='write_daemon_configuration'><flags>" + c.flags + "</flags></command>"),
                &result);
        EXPECT_TRUE(result) << c.flags;
        EXPECT_EQ(reply, Header("chief") + Command("write_daemon_configuration", "      <success/>\n") +
                             "</command_set_result>");
        ASSERT_TRUE(daemon.Served()) << c.flags;
        EXPECT_EQ(Hex(daemon.Received()), Hex(TWire().I(ReadSysConfig).I(WriteSysConfig).U(c.sent))) << c.flags;
    }
}

TEST_F(DaemonConfiguration, TheRunFlagAsTheDaemonReportsIt)
{
    for (const uint32_t word : {1u, 0u, 3u}) {
        TFakeDaemon &daemon = NewDaemon();
        daemon.Step(TWire().I(ReadSysConfig), TWire().I(0).U(word));
        daemon.Start();
        bool result = false;
        const std::string reply = Run(AsAdministrator("<command type='read_daemon_configuration'/>"), &result);
        EXPECT_TRUE(result);
        const std::string run = (word & 1) != 0 ? "<run value='1'>yes</run>" : "<run value='0'>no</run>";
        EXPECT_EQ(reply, Header("chief") +
                             Command("read_daemon_configuration",
                                     "      <success/>\n      <flags>\n        " + run + "\n      </flags>\n") +
                             "</command_set_result>");
        EXPECT_EQ(XmlLint(reply), "");
    }
}

TEST_F(DaemonConfiguration, DaemonFailuresCarryTheDaemonCode)
{
    // A status other than 0: the client's text for it.
    TFakeDaemon &daemon = NewDaemon();
    daemon.Step(TWire().I(ReadSysConfig), TWire().I(0).U(0));
    daemon.Step(TWire().I(WriteSysConfig).U(1), TWire().I(-12));
    daemon.Start();
    bool result = true;
    EXPECT_EQ(Run(AsAdministrator("<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>"),
                  &result),
              Header("chief") + Command("write_daemon_configuration", "      <failure id='14'>Invalid id</failure>\n") +
                  StopLine + "</command_set_result>");
    EXPECT_FALSE(result);

    // Nobody listening: the header was already out when the work failed.
    UseSocket(Directory.Path("no_daemon"));
    for (const char *type : {"write_daemon_configuration", "read_daemon_configuration"}) {
        result = true;
        EXPECT_EQ(
            Run(AsAdministrator(std::string("<command type='") + type + "'><flags><run>yes</run></flags></command>"),
                &result),
            Header("chief") +
                Command(type, "      <failure id='14'>Exception: unable to read/write from IEC Daemon.</failure>\n") +
                StopLine + "</command_set_result>")
            << type;
        EXPECT_FALSE(result);
    }
}

TEST_F(DaemonConfiguration, OnlyALoginMayTouchTheFlags)
{
    for (const char *type : {"write_daemon_configuration", "read_daemon_configuration"}) {
        bool result = true;
        EXPECT_EQ(Run(std::string("<command_set><command type='") + type + "'/></command_set>", &result),
                  Header("anonymous") + " <command type='" + type +
                      "'>\n   <result>\n     <failure>User anonymous has no right to perform requested action, or "
                      "anonymous&apos;s secret is invalid.</failure>\n   </result>\n </command>\n" +
                      StopLine + "</command_set_result>");
        EXPECT_FALSE(result);
    }
}

} // namespace
