// The commands that write and read the daemon's settings, fire manual
// triggers, report the recorder's health and open binary data ports,
// against a scripted daemon: what reaches the daemon, the replies byte for
// byte, and requests refused before the daemon hears of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TProtocolFixture.h"
#include "TScriptedDaemon.h"
#include "configuration/TConfiguration.h"
#include "protocol/server/xml/commands/TGetStatus.h"

namespace {

// Sends settings commands as administrator and checks both ends: the reply text and what arrived
// at the daemon. The test and the scripted daemons share one TDaemonScript, which holds the values
// the daemon reports and records what commands send. A test prepares the script, calls Command,
// which wraps the body, runs it and strips the envelope, and then compares the result with Frame
// and the script's fields. The daemon and transient factories are global state, so the destructor
// has to clear them.
class DaemonSettingsCommands : public TProtocolFixture {
protected:
    DaemonSettingsCommands() : Script(std::make_shared<TDaemonScript>())
    {
        // The lambda captures this local copy, not the fixture, so the factory owns a share of the
        // script and does not depend on the fixture's lifetime.
        std::shared_ptr<TDaemonScript> script = Script;
        // Each call creates a new daemon object over the same script, so what one command writes
        // is there for the next command to read.
        TConfiguration::Instance()->SetIECDaemonFactory([script] { return new TScriptedDaemon(script); });
    }
    ~DaemonSettingsCommands() override
    {
        // Both factories would otherwise stay installed for later tests. Clearing the transient
        // one does no harm in tests that never set it.
        TConfiguration::Instance()->SetIECDaemonFactory(nullptr);
        TGetStatus::SetTransientFactory(nullptr);
    }

    // The command elements of a reply, without the envelope.
    static std::string Commands(const std::string &reply)
    {
        std::string::size_type begin = reply.find("</user>\n");
        // The 8 is the length of the closing user tag with its newline. Without a header the text
        // is taken from the start.
        begin = begin == std::string::npos ? 0 : begin + 8;
        // A failed set has the stop line between the command and the closing tag, so that line is
        // looked for first. If neither is found, end is npos and substr takes everything to the
        // end of the reply.
        std::string::size_type end = reply.find("  <command_set_error>");
        if (end == std::string::npos)
            end = reply.find("</command_set_result>");
        return reply.substr(begin, end - begin);
    }
    static std::string Frame(const std::string &type, const std::string &body)
    {
        return "  <command type='" + type + "'>\n    <result>\n" + body + "    </result>\n  </command>\n";
    }
    std::string Command(const std::string &type, const std::string &body, bool *result = nullptr,
                        const std::string &peer = "")
    {
        return Commands(Run(AsAdministrator("<command type='" + type + "'>" + body + "</command>"), result, peer));
    }

    std::shared_ptr<TDaemonScript> Script;
};

// Values land by row and column, and the rows are then joined into one list. A value without a row
// or id keeps that of the value before it: after row 1, column 0 holding 5, a value with only
// column 1 joins the same row, which gives 5, 6. In the last offsets case the 3 therefore replaces
// the 1 in slot 2. Slots that are never named are filled with 0.
TEST_F(DaemonSettingsCommands, InterconnectionTableFlattensTheMatrixAndKeepsTheLaterValue)
{
    const struct {
        const char *body;
        std::vector<double> offsets;
        std::vector<double> matrix;
    } cases[] = {
        {"<matrix><value row='0' col='0'>1</value><value row='0' col='1'>2</value>"
         "<value row='1' col='0'>3</value><value row='1' col='1'>4</value></matrix>",
         {}, {1, 2, 3, 4}},
        // Only row 1: row 0 contributes nothing.
        {"<matrix><value row='1' col='0'>5</value><value col='1'>6</value></matrix>", {}, {5, 6}},
        // Column 2 alone makes the row three long.
        {"<matrix><value row='0' col='2'>7</value></matrix>", {}, {0, 0, 7}},
        // The later of two values wins; a value that is no number keeps 0.
        {"<matrix><value row='0' col='0'>1</value><value row='0' col='0'>9</value><value col='1'>abc</value>"
         "</matrix>",
         {}, {9, 0}},
        {"<offsets><value id='3'>2.5</value></offsets>", {0, 0, 0, 2.5}, {}},
        {"<offsets><value id='2'>1</value><value>3</value></offsets>", {0, 0, 3}, {}},
    };
    for (const auto &c : cases) {
        bool result = false;
        const std::string reply = Command("register_interconnection_table",
                                          std::string("<mask>7</mask><dc_mask>0</dc_mask><channels>3</channels>") +
                                              c.body,
                                          &result);
        EXPECT_TRUE(result) << c.body;
        EXPECT_EQ(reply, Frame("register_interconnection_table", "      <success/>\n")) << c.body;
        // The masks reach the daemon as text, while the channel count arrives as a number.
        EXPECT_EQ(Script->Table.ChannelMask, "7");
        EXPECT_EQ(Script->Table.DcMask, "0");
        EXPECT_EQ(Script->Table.Channels, 3);
        EXPECT_EQ(Script->Table.Offsets, c.offsets) << c.body;
        EXPECT_EQ(Script->Table.Matrix, c.matrix) << c.body;
    }
}

// An index is checked before it can size a list, so -1, 256 as a row and the huge columns and ids
// are refused. An index that is no number, such as 'x', is refused too, unlike a value that is no
// number, which counts as 0.
TEST_F(DaemonSettingsCommands, BadIndicesFailBeforeTheDaemonIsAsked)
{
    const struct {
        const char *type;
        const char *body;
        const char *failure;
    } cases[] = {
        {"register_interconnection_table", "<offsets><value id='-1'>1</value></offsets>",
         "      <failure id='1'>Invalid offset id: -1</failure>\n"},
        {"register_interconnection_table", "<matrix><value row='256' col='0'>1</value></matrix>",
         "      <failure id='1'>Invalid matrix row: 256</failure>\n"},
        {"register_interconnection_table", "<matrix><value row='0' col='99999999'>1</value></matrix>",
         "      <failure id='1'>Invalid matrix column: 99999999</failure>\n"},
        {"request_transient_configure", "<offset><value id='4000000'>1</value></offset>",
         "    <failure>Invalid offset id: 4000000</failure>\n"},
        {"request_transient_configure", "<scale><value id='x'>1</value></scale>",
         "    <failure>Invalid scale id: x</failure>\n"},
    };
    for (const auto &c : cases) {
        bool result = true;
        EXPECT_EQ(Command(c.type, c.body, &result), Frame(c.type, c.failure)) << c.body;
        EXPECT_FALSE(result);
    }
    // The script is shared by all the cases above, so one check after the loop covers every one of
    // them.
    EXPECT_EQ(Script->Count("write_table"), 0);
    EXPECT_EQ(Script->Count("write_transient"), 0);
}

// The daemon's own text goes into the reply with <, > and & escaped, otherwise it would break the
// XML. The table and configure commands report it with id 14, the transient command without an id
// and indented less.
TEST_F(DaemonSettingsCommands, RefusedWritesCarryTheDaemonsEscapedText)
{
    Script->AcceptWrites = false;
    Script->ErrorText = "Mask <7> & more";
    const struct {
        const char *type;
        const char *failure;
    } cases[] = {
        {"register_interconnection_table", "      <failure id='14'>Mask &lt;7&gt; &amp; more</failure>\n"},
        {"request_configure", "      <failure id='14'>Mask &lt;7&gt; &amp; more</failure>\n"},
        {"request_transient_configure", "    <failure>Mask &lt;7&gt; &amp; more</failure>\n"},
    };
    for (const auto &c : cases) {
        bool result = true;
        // One body serves three commands, and each gets as far as the daemon's refusal despite
        // elements meant for another.
        EXPECT_EQ(Command(c.type, "<channels>17</channels><mode>7</mode><sample_rate>7</sample_rate>", &result),
                  Frame(c.type, c.failure));
        EXPECT_FALSE(result);
    }
}

TEST_F(DaemonSettingsCommands, ConfigurationRoundTripsWithAnUnsignedFlagMask)
{
    bool result = false;
    // The blank before the mode is dropped: ' 2' comes back as 2. The mask is 2^32 - 1, the
    // largest 32-bit value, which a signed 32-bit number could not carry.
    EXPECT_EQ(Command("request_configure",
                      "<frequency>1</frequency><mode> 2</mode><channel>3</channel><windowing>1</windowing>"
                      "<voltage>230</voltage><flag_mask>4294967295</flag_mask>",
                      &result),
              Frame("request_configure", "      <success/>\n"));
    EXPECT_TRUE(result);
    EXPECT_EQ(Script->Configuration.FlaggingMask, 4294967295u);
    // Reads back through a different daemon object, so the values must have passed through the
    // shared script.
    EXPECT_EQ(Command("get_configure", ""),
              Frame("get_configure", "      <success/>\n      <frequency>1</frequency>\n      <mode>2</mode>\n"
                                     "      <channel>3</channel>\n      <windowing>1</windowing>\n"
                                     "      <voltage>230</voltage>\n      <flag_mask>4294967295</flag_mask>\n"));
    // Missing elements send 0; a hexadecimal mask reads as 0 (it stops at x).
    Command("request_configure", "<frequency>1</frequency><mode>2</mode><flag_mask>0x10</flag_mask>");
    // The first request had stored 3 and 230 here, so 0 proves that missing elements overwrite the
    // old values and do not leave them alone.
    EXPECT_EQ(Script->Configuration.Channel, 0);
    EXPECT_EQ(Script->Configuration.Voltage, 0);
    EXPECT_EQ(Script->Configuration.FlaggingMask, 0u);
}

TEST_F(DaemonSettingsCommands, TransientConfigurationRoundTrips)
{
    bool result = false;
    EXPECT_EQ(Command("request_transient_configure",
                      "<sample_rate>9</sample_rate><offset><value id='0'>0</value><value id='1'>0.5</value>"
                      "<value id='2'>1</value><value id='3'>1.5</value></offset><scale><value id='0'>1</value>"
                      "<value id='1'>1</value><value id='2'>1</value><value id='3'>1</value></scale>",
                      &result),
              Frame("request_transient_configure", "      <success/>\n"));
    EXPECT_TRUE(result);
    EXPECT_EQ(Script->TransientConfiguration.SampleRate, 9);
    EXPECT_EQ(Script->TransientConfiguration.Offsets, (std::vector<double>{0, 0.5, 1, 1.5}));
    // Set directly in the script, past the request, to show how a small number is printed: six
    // significant digits, so 0.0001234567 becomes 0.000123457.
    Script->TransientConfiguration.Scales = {1, 1, 1, 0.0001234567};
    EXPECT_EQ(Command("get_transient_configure", ""),
              Frame("get_transient_configure",
                    "      <success/>\n      <sample_rate>9</sample_rate>\n      <offset>\n"
                    "        <value id='0'>0</value>\n        <value id='1'>0.5</value>\n"
                    "        <value id='2'>1</value>\n        <value id='3'>1.5</value>\n      </offset>\n"
                    "      <scale>\n        <value id='0'>1</value>\n        <value id='1'>1</value>\n"
                    "        <value id='2'>1</value>\n        <value id='3'>0.000123457</value>\n      </scale>\n"));
    // Offsets only at 1 and 3: the gaps are 0.
    Command("request_transient_configure", "<offset><value id='1'>2</value><value id='3'>4</value></offset>");
    EXPECT_EQ(Script->TransientConfiguration.Offsets, (std::vector<double>{0, 2, 0, 4}));
}

// A transient board with a fixed answer. GetStatus fills in the status even when it returns false,
// so a caller that ignores the return value would print the filled status where NO DATA AVAILABLE
// is expected.
class TFixedTransient : public ITransient {
public:
    TFixedTransient(TTransientStatus status, bool result) : Status(status), Result(result) {}
    bool GetStatus(TTransientStatus *status) override
    {
        *status = Status;
        return Result;
    }
    TTransientStatus Status;
    bool Result;
};

// The board and the daemon are read independently. A source that cannot be read gets NO DATA
// AVAILABLE in its own element, the other is reported in full, and the command still succeeds.
TEST_F(DaemonSettingsCommands, StatusReportsEachSourceOnItsOwn)
{
    Script->Status.Version = 0x10001;
    Script->Status.Triggers = 3;
    Script->Status.Events = 12;
    Script->Status.Capabilities = 40;
    TTransientStatus idle;
    idle.Present = true;
    // Printed in hexadecimal without a leading zero, as 0xa. Its comment keeps a blank after the
    // last word, and the expected text has to match that.
    idle.State = 0x0a;
    TTransientStatus busy;
    busy.Present = true;
    busy.Busy = true;
    // The version is printed in hexadecimal, the three counts in decimal.
    const std::string daemon = "      <iec_daemon>\n        <version>0x10001</version>\n        <triggers>3</triggers>\n"
                               "        <events>12</events>\n        <capabilities>40</capabilities>\n"
                               "      </iec_daemon>\n";
    const struct {
        TTransientStatus board;
        bool boardRead;
        bool daemonRead;
        std::string expected;
    } cases[] = {
        {TTransientStatus(), true, true,
         "      <transient>\n        <present>no</present>\n      </transient>\n" + daemon},
        {idle, true, true,
         "      <transient>\n        <present>yes</present>\n        <busy>no</busy>\n"
         "        <status>0xa</status>\n        <comment>armed ready </comment>\n      </transient>\n" +
             daemon},
        {busy, true, false,
         "      <transient>\n        <present>yes</present>\n        <busy>yes</busy>\n      </transient>\n"
         "      <iec_daemon>NO DATA AVAILABLE</iec_daemon>\n"},
        {idle, false, true, "      <transient>NO DATA AVAILABLE</transient>\n" + daemon},
    };
    for (const auto &c : cases) {
        // Copied by value because the factory stays installed until the next case or the fixture's
        // destructor, which runs after the table of cases is gone.
        const TTransientStatus board = c.board;
        const bool boardRead = c.boardRead;
        TGetStatus::SetTransientFactory([board, boardRead] { return new TFixedTransient(board, boardRead); });
        Script->StatusAvailable = c.daemonRead;
        bool result = false;
        // The unknown element is ignored and does not fail the request.
        const std::string reply = Command("get_status", "<unknown>1</unknown>", &result);
        EXPECT_TRUE(result);
        const std::string head = "  <command type='get_status'>\n    <result>\n      <success/>\n" + c.expected +
                                 "      <cv2_application>\n        <version>3356</version>\n";
        // Only the start is compared exactly, up to the application's version. The rest of that
        // section is left open, apart from the check below that it is closed properly.
        EXPECT_EQ(reply.substr(0, head.size()), head);
        EXPECT_NE(reply.find("      </cv2_application>\n    </result>\n  </command>\n"), std::string::npos);
    }
}

TEST_F(DaemonSettingsCommands, ManualTriggerFiresTheGivenHandleWithoutALookup)
{
    // The handles this daemon accepts: 5 fires, and the 0 used further down is refused.
    Script->ManualTriggers = {5};
    bool result = false;
    EXPECT_EQ(Command("manual_trigger", "<handle>5</handle><collection>none</collection><entity>3</entity>", &result),
              Frame("manual_trigger", "      <success/>\n"));
    EXPECT_TRUE(result);
    // The last recorded request shows which handle was sent. It is the given 5, although a
    // collection and an entity came with it.
    EXPECT_EQ(Script->Requests.back(), "manual_trigger 5");
    // Nothing stored under the collection: handle 0, which the daemon refuses.
    EXPECT_EQ(Command("manual_trigger", "<handle>abc</handle><collection>none</collection>", &result),
              Frame("manual_trigger", "      <failure id='1'>UNKNOWN_ERROR</failure>\n"));
    EXPECT_FALSE(result);
    EXPECT_EQ(Script->Requests.back(), "manual_trigger 0");
}

// The requests fail at successive checks. Ids 0 and 2 leave a gap, which is reported as the
// missing id 1, and 256 and -1 are out of range. A sound request without a peer address is refused
// next. The last case repeats id 0, which is not an error in itself, so it gets as far as the
// missing handler.
TEST_F(DaemonSettingsCommands, BinaryDataRefusesRequestsNoForwarderCouldServe)
{
    const struct {
        const char *body;
        const char *peer;
        const char *failure;
    } cases[] = {
        {"", "127.0.0.1", "No data requested"},
        {"<repeating/>", "127.0.0.1", "No data requested"},
        {"<data id='0'><capability_handle>5</capability_handle></data><data id='2'/>", "127.0.0.1",
         "No data with id 1"},
        {"<data id='256'/>", "127.0.0.1", "Invalid data id: 256"},
        {"<data id='-1'><capability_handle>5</capability_handle></data>", "127.0.0.1", "Invalid data id: -1"},
        // A child without an id has nowhere to go; the list stays empty.
        {"<data><capability_handle>5</capability_handle></data>", "127.0.0.1", "No data requested"},
        // Nobody could be admitted to the port.
        {"<data id='0'><capability_handle>5</capability_handle></data>", "", "No peer address to admit to the data port"},
        // The registry of this test has no handlers.
        {"<data id='0'><capability_handle>5</capability_handle></data><data id='0'/>", "127.0.0.1",
         "No binary data handler"},
    };
    for (const auto &c : cases) {
        bool result = true;
        // The peer matters only to this command here; other tests leave it at its empty default.
        EXPECT_EQ(Command("get_binary_data", c.body, &result, c.peer),
                  Frame("get_binary_data", std::string("      <failure>") + c.failure + "</failure>\n"))
            << c.body;
        EXPECT_FALSE(result);
    }
}

}  // namespace
