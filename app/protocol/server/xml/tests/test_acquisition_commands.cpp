// The acquisition commands against a scripted daemon: their replies byte
// for byte, their refusals, and the faults of a request that must never
// reach the daemon.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TProtocolFixture.h"
#include "TScriptedDaemon.h"
#include "configuration/TConfiguration.h"
#include "protocol/client/capability/TCapability.h"
#include "core/IStateContext.h"
#include "core/TExpatParser.h"
#include "protocol/server/xml/commands/TGetCapability.h"
#include "protocol/server/xml/commands/TGetEventList.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Adds a scripted daemon to the registry of TProtocolFixture, and helpers that build the expected
// reply text. A test fills Script, runs a document, then compares both the reply and the requests
// the daemon noted.
class AcquisitionCommands : public TProtocolFixture {
protected:
    AcquisitionCommands() : Script(std::make_shared<TDaemonScript>())
    {
        std::shared_ptr<TDaemonScript> script = Script;
        // The factory holds its own share of the script, so every client it makes answers from the
        // same script as the test. The base class has loaded the configuration by now.
        TConfiguration::Instance()->SetIECDaemonFactory([script] { return new TScriptedDaemon(script); });
    }
    // The registry is one object for the whole process, so the factory must go, or the next test
    // would get clients with this script.
    ~AcquisitionCommands() override { TConfiguration::Instance()->SetIECDaemonFactory(nullptr); }

    // The command elements of a reply, without the command set's envelope
    // and its closing error line.
    static std::string Commands(const std::string &reply)
    {
        std::string::size_type begin = reply.find("</user>\n");
        // A reply to a login carries a user element, and the commands begin behind it. Otherwise
        // they begin behind the root's opening tag. 8 and 21 are the lengths of the two searched
        // texts, line end included.
        begin = begin == std::string::npos ? reply.find("<command_set_result>\n") + 21 : begin + 8;
        std::string::size_type end = reply.find("  <command_set_error>");
        // The closing error line may be absent, and then the end tag of the set bounds the
        // commands.
        if (end == std::string::npos)
            end = reply.find("</command_set_result>");
        return reply.substr(begin, end - begin);
    }

    static std::string Head(const std::string &type) { return "  <command type='" + type + "'>\n    <result>\n"; }
    static std::string Tail() { return "    </result>\n  </command>\n"; }
    // A refusal is indented by 1, 3 and 5 blanks where Head and Tail use 2, 4 and 6. The
    // comparisons are byte for byte, so the two forms cannot be merged.
    static std::string Refusal(const std::string &type, const std::string &message)
    {
        return " <command type='" + type + "'>\n   <result>\n     <failure>" + message +
               "</failure>\n   </result>\n </command>\n";
    }
    static std::string NoRight(const std::string &user)
    {
        // The apostrophe is written as an entity because the expected text is the escaped reply.
        return "User " + user + " has no right to perform requested action, or " + user +
               "&apos;s secret is invalid.";
    }
    // A command set as the PC sends it before a login.
    static std::string Anonymous(const std::string &commands)
    {
        return "<command_set>" + commands + "</command_set>";
    }

    std::shared_ptr<TDaemonScript> Script;
};

// Only type, channel and flags vary; the rest are fixed values that the expected replies repeat.
// The handle is not set, since a read by id keeps the one the caller asked for.
TCapabilityData Capability(int type, int channel, uint32_t flags)
{
    TCapabilityData capability;
    capability.Type = type;
    capability.Channel = channel;
    capability.Flags = flags;
    capability.SubIndex0 = 2;
    capability.SubIndex1 = -1;
    capability.FreeStart = 7;
    capability.FreeInterval = 600;
    capability.BufferSize = 3000;
    capability.BufferTime = 600;
    return capability;
}

TEST_F(AcquisitionCommands, GetCapabilityRepliesByteForByte)
{
    Script->Capabilities[5] = Capability(3, 2, 2);
    // 0x80000001 is 2147483649 when unsigned and would print as a negative number if it passed
    // through a signed int.
    Script->Capabilities[6] = Capability(29, 0, 0x80000001u);
    const struct {
        const char *request;
        std::string body;
        bool result;
    } cases[] = {
        {"<capability_handle>5</capability_handle>",
         "      <success/>\n      <handle>5</handle>\n      <type>3</type>\n      <channel>2</channel>\n"
         "      <flags>2</flags>\n      <subindex>\n        <value id='0'>2</value>\n"
         "        <value id='1'>-1</value>\n      </subindex>\n      <free>\n        <interval>600</interval>\n"
         "        <start>7</start>\n      </free>\n      <size>\n        <samples>3000</samples>\n"
         "        <seconds>600</seconds>\n      </size>\n",
         true},
        // The top bit of the flags never shows as a sign.
        {"<access_method>4</access_method><capability_handle>6</capability_handle>",
         "      <success/>\n      <handle>6</handle>\n      <type>29</type>\n      <channel>0</channel>\n"
         "      <flags>2147483649</flags>\n      <subindex>\n        <value id='0'>2</value>\n"
         "        <value id='1'>-1</value>\n      </subindex>\n      <free>\n        <interval>600</interval>\n"
         "        <start>7</start>\n      </free>\n      <size>\n        <samples>3000</samples>\n"
         "        <seconds>600</seconds>\n      </size>\n",
         true},
        {"<capability_handle>9</capability_handle>", "      <failure>Scripted refusal</failure>\n", false},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of what is expected, so a run that never sets the result fails
        // the check.
        bool result = !c.result;
        const std::string reply =
            Run(AsAdministrator(std::string("<command type='get_capability'>") + c.request + "</command>"), &result);
        EXPECT_EQ(Commands(reply), Head("get_capability") + c.body + Tail()) << c.request;
        EXPECT_EQ(result, c.result) << c.request;
    }
    // Without elements: capability -1 by id.
    Run(AsAdministrator("<command type='get_capability'/>"));
    // Pins the defaults of the command: handle -1 and access 4.
    EXPECT_EQ(Script->Requests.back(), "read_capability -1 4");
}

// A trigger with the fields common to all types; the caller adds the part that belongs to its
// type.
TTriggerData Trigger(int type)
{
    TTriggerData trigger;
    trigger.Type = type;
    trigger.Channel = 0;
    trigger.Capability = 1;
    trigger.Action = 1;
    trigger.Flags = 0;
    trigger.SubIndex0 = 0;
    trigger.SubIndex1 = 0;
    trigger.Begin = TTimestamp{10, 5};
    // The largest 32-bit signed second and the last nanosecond before a full second, to show that
    // the end time is written without loss.
    trigger.End = TTimestamp{2147483647, 999999999};
    return trigger;
}

// Each trigger type adds its own block behind a common part. The same handle is refilled for each
// case, and TYPE in the common text is replaced with the type of that case.
TEST_F(AcquisitionCommands, GetTriggerTypeBlocks)
{
    const std::string common = "      <success/>\n      <handle>4</handle>\n      <type>TYPE</type>\n"
                               "      <channel>0</channel>\n      <capability>1</capability>\n"
                               "      <action>1</action>\n      <flags>0</flags>\n      <subindex>\n"
                               "        <value id='0'>0</value>\n        <value id='1'>0</value>\n"
                               "      </subindex>\n      <begin>\n        <seconds>10</seconds>\n"
                               "        <nanoseconds>5</nanoseconds>\n      </begin>\n      <end>\n"
                               "        <seconds>2147483647</seconds>\n        <nanoseconds>999999999</nanoseconds>\n"
                               "      </end>\n";
    TTriggerData dsi = Trigger(0);
    dsi.DsiData = TDsiParameters{0.9, 2, 230, 0.1, 0.02};
    TTriggerData compound = Trigger(6);
    // In the expected text 4 introduces a number and 0 stands for AND: 4 12, 0, 4 13 reads as "12
    // AND 13 ". Each item is followed by a blank, the last one included.
    compound.CompoundData.Operands = {4, 12, 0, 4, 13};
    compound.CompoundData.Holdoff = 1.5;
    TTriggerData trailing = Trigger(6);
    // 2 stands for OR, and the closing 4 has no number behind it. The expected reply shows 0 in
    // its place, so the reader must not run past the end of the operands.
    trailing.CompoundData.Operands = {2, 4};
    TTriggerData time = Trigger(5);
    time.TimeData.Start = TTimestamp{100, 0};
    time.TimeData.Repetition = TTimestamp{600, 250};
    TTriggerData manual = Trigger(10);
    manual.ManualData.Holdoff = 0.5;
    const struct {
        TTriggerData trigger;
        std::string block;
    } cases[] = {
        {dsi, "      <dsi>\n        <level>0.9</level>\n        <hysteresis>2</hysteresis>\n"
              "        <rated>230</rated>\n        <limit>0.1</limit>\n        <holdoff>0.02</holdoff>\n      </dsi>\n"},
        {compound, "      <compound is_reference='false'>\n        <combine>12 AND 13 </combine>\n"
                   "        <holdoff>1.5</holdoff>\n      </compound>\n"},
        {trailing, "      <compound is_reference='false'>\n        <combine>OR 0 </combine>\n"
                   "        <holdoff>0</holdoff>\n      </compound>\n"},
        {time, "      <time>\n        <seconds>100</seconds>\n        <nanoseconds>0</nanoseconds>\n      </time>\n"
               "      <repetition>\n        <seconds>600</seconds>\n        <nanoseconds>250</nanoseconds>\n"
               "      </repetition>\n"},
        {manual, "      <manual>\n        <holdoff>0.5</holdoff>\n      </manual>\n"},
        // Digital and unknown types: the common part only, still a success.
        {Trigger(8), ""},
        {Trigger(11), ""},
    };
    for (const auto &c : cases) {
        Script->Triggers[4] = c.trigger;
        bool result = false;
        const std::string reply =
            Run(AsAdministrator("<command type='get_trigger'><trigger_handle>4</trigger_handle></command>"), &result);
        std::string expected = common;
        // replace changes the string in place, so each case starts from a fresh copy of the common
        // text.
        expected.replace(expected.find("TYPE"), 4, std::to_string(c.trigger.Type));
        EXPECT_EQ(Commands(reply), Head("get_trigger") + expected + c.block + Tail()) << c.trigger.Type;
        EXPECT_TRUE(result);
    }
    // Types 8 and 11 add no block, so the log is where a maintainer learns why. Each is run once
    // and logs one line.
    EXPECT_EQ(Log.Count("Digital trigger is not yet implemented"), 1);
    EXPECT_EQ(Log.Count("Unknown trigger type, check TRIG_* in pq_protocol."), 1);
}

// One command reads three events. The missing one fails in its own data element, the others are
// still answered, and the command as a whole reports failure.
TEST_F(AcquisitionCommands, GetEventLayoutsAndFailures)
{
    TEventData dip;
    dip.TriggerType = 0;
    // Above the largest signed 32-bit number, 2147483647, so the reply shows the handle correctly
    // only if it is treated as unsigned.
    dip.TriggerHandle = 3000000000u;
    dip.Start = TTimestamp{1000, 20};
    dip.Duration = TTimestamp{0, 110000000};
    dip.Value = 13225;
    dip.Depth = -92;
    // Copies the start, duration and depth of the dip. The reply for type 1 has no depth and puts
    // a value behind the duration, while type 0 shows residual and depth in front of it.
    TEventData level = dip;
    level.TriggerType = 1;
    level.TriggerHandle = 4;
    // Written as 230.123, with six significant digits.
    level.Value = 230.12345;
    Script->Events[7] = dip;
    Script->Events[8] = level;
    bool result = true;
    const std::string reply = Run(AsAdministrator(
        "<command type='get_event'><data id='0'><access_method>4</access_method><event_handle>7</event_handle>"
        "</data><data id='1'><access_method>4</access_method><event_handle>99</event_handle></data>"
        "<data id='2'><access_method>4</access_method><event_handle>8</event_handle></data></command>"), &result);
    const std::string start = "        <start>\n          <seconds>1000</seconds>\n"
                              "          <nanoseconds>20</nanoseconds>\n        </start>\n";
    const std::string duration = "        <duration>\n          <seconds>0</seconds>\n"
                                 "          <nanoseconds>110000000</nanoseconds>\n        </duration>\n";
    EXPECT_EQ(Commands(reply),
              Head("get_event") + "      <data id='0'>\n        <success/>\n        <trigger_type>0</trigger_type>\n"
                  "        <trigger_handle>3000000000</trigger_handle>\n" + start +
                  "        <residual>13225</residual>\n        <depth>-92</depth>\n" + duration +
                  "      </data>\n      <data id='1'>\n        <failure>Scripted refusal</failure>\n      </data>\n"
                  "      <data id='2'>\n        <success/>\n        <trigger_type>1</trigger_type>\n"
                  "        <trigger_handle>4</trigger_handle>\n" + start + duration +
                  "        <value>230.123</value>\n      </data>\n" + Tail());
    EXPECT_FALSE(result);
    // Read without hold: the daemon deleted both.
    EXPECT_TRUE(Script->Events.empty());
}

// Ids may run from 0 to 255. A gap below the highest id is filled with zero entries that are sent
// like the others, while a bad id or attribute stops the command before it sends anything.
TEST_F(AcquisitionCommands, ListIndexesAreZeroFilledAndBounded)
{
    // id 2 alone gives three entries; 0 and 1 read with zeros.
    Run(AsAdministrator("<command type='get_event'><data id='2'><access_method>4</access_method>"
                        "<event_handle>5</event_handle></data></command>"));
    // Each note gives the handle, then the access. The filled entries ask for handle 0 with access
    // 0, which the scripted daemon answers with a failure.
    EXPECT_EQ(Script->Requests,
              (std::vector<std::string>{"read_event 0 0", "read_event 0 0", "read_event 5 4"}));
    const struct {
        const char *command;
        const char *element;
        const char *attribute;
        const char *failure;
    } cases[] = {
        {"get_event", "data", "id='-1'", "Invalid data id: -1"},
        {"get_event", "data", "id='256'", "Invalid data id: 256"},
        {"get_event", "data", "id='x'", "Invalid data id: x"},
        {"get_event", "data", "idx='1'", "Unexpected attribute idx of element data"},
        {"get_data", "data", "id='-1'", "Invalid data id: -1"},
        {"get_data", "data", "id='256'", "Invalid data id: 256"},
        {"get_data", "data", "id='two'", "Invalid data id: two"},
        {"get_data", "data", "name='1'", "Unexpected attribute name of element data"},
        {"release_resource", "resource", "id='-1'", "Invalid resource id: -1"},
        {"release_resource", "resource", "id='256'", "Invalid resource id: 256"},
        {"release_resource", "resource", "id='?'", "Invalid resource id: ?"},
    };
    for (const auto &c : cases) {
        Script->Requests.clear();
        bool result = true;
        // The get_capability behind the faulty command is a probe: it would leave a request in the
        // script if the set went on.
        const std::string reply =
            Run(AsAdministrator(std::string("<command type='") + c.command + "'><" + c.element + " " + c.attribute +
                                ">1</" + c.element + "></command><command type='get_capability'/>"),
                &result);
        EXPECT_EQ(Commands(reply), Head(c.command) + "      <failure>" + c.failure + "</failure>\n" + Tail())
            << c.command << " " << c.attribute;
        EXPECT_FALSE(result);
        // Nothing reached the daemon, and the set stopped there.
        EXPECT_TRUE(Script->Requests.empty()) << c.command << " " << c.attribute;
    }
}

// The parse of one command element on its own, as the command set would
// hand it over.
class TSingleCommandContext : public IStateContext, public ISaxParserConsumer {
public:
    // Hands out the two pointers it was given and owns neither, so the command must outlive the
    // parse. Its own element handlers are empty because the parser is given the command's consumer
    // directly.
    TSingleCommandContext(ICommand *command, ISaxParserConsumer *consumer) : Command(command), Consumer(consumer) {}
    ISaxParserConsumer *Instance() override { return this; }
    ICommand *CurrentCommand() override { return Command; }
    ISaxParserConsumer *CommandInstance() override { return Consumer; }
    void StartElement(IStateContext *, ISaxParser *, const char *, const char **) override {}
    void EndElement(IStateContext *, ISaxParser *, const char *) override {}
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}

private:
    ICommand *Command;
    ISaxParserConsumer *Consumer;
};

// Expat may deliver the text of one element in several calls. The description therefore has to be
// appended to and not assigned, or only the last run would remain.
TEST_F(AcquisitionCommands, DescriptionsJoinTheirTextRuns)
{
    const struct {
        const char *element;
        const char *description;
    } cases[] = {
        {"<description>one line</description>", "one line"},
        // A line end and an entity reference split the parser's runs.
        {"<description>first\nsecond &amp; third</description>", "first\nsecond & third"},
        {"<description>a<b/>c</description>", "ac"},
    };
    for (const auto &c : cases) {
        // NewInstance fills this pointer through its reference parameter, so the context can only
        // be built after that call.
        ISaxParserConsumer *consumer = nullptr;
        std::unique_ptr<ICommand> command(TGetCapability::NewInstance(consumer));
        TSingleCommandContext context(command.get(), consumer);
        // Kept in a named variable because the parser is given its address.
        const std::string document = std::string("<command>") + c.element + "</command>";
        TExpatParser parser(&document, &context, consumer);
        ASSERT_TRUE(parser.Parse()) << c.element;
        EXPECT_EQ(command->GetDescription(), c.description) << c.element;
    }
}

// Builds a block whose samples lie 200 ms apart from second 100 on. Five values are the limit for
// a valid time, since the fifth has 800000000 ns and a sixth would reach a full second.
TReadData AcquisitionBlock(uint32_t handle, std::initializer_list<double> values)
{
    TReadData block;
    block.Handle = handle;
    // Makes room before the loop writes to Buffer by index.
    block.Reserve(static_cast<uint32_t>(values.size()));
    int i = 0;
    for (double value : values) {
        block.Buffer[i] = TSample{value, 100, 200000000 * i, 0};
        ++i;
    }
    // Set from the number of values written, while the lost samples are a fixed 2 that the reply
    // must show separately.
    block.Samples = i;
    block.LostSamples = 2;
    block.FirstTime = TTimestamp{100, 0};
    return block;
}

// Covers the number format, the filled gap in the list and the order of the time elements. Entry 0
// has data, entry 1 is filled in, and entry 2 names a handle without data.
TEST_F(AcquisitionCommands, GetDataSamplesAndFormats)
{
    Script->Data[5] = AcquisitionBlock(5, {230.12345, 0.0000123, 1234567, 50});
    bool result = true;
    // Despite its name this holds the request; the answer is in text. Nanoseconds come before
    // seconds here, and the request noted below shows that the order does not matter.
    const std::string reply = Anonymous(
        "<command type='get_data'><data id='0'><capability_handle>5</capability_handle>"
        "<access_method>0</access_method><samples_count>4</samples_count><timestamp><nanoseconds>7</nanoseconds>"
        "<seconds>99</seconds></timestamp></data><data id='2'><capability_handle>8</capability_handle></data>"
        "</command>");
    const std::string text = Run(reply, &result);
    std::string samples;
    // The default stream format with six significant digits: 1234567 becomes 1.23457e+06 and
    // 0.0000123 becomes 1.23e-05.
    const char *values[] = {"230.123", "1.23e-05", "1.23457e+06", "50"};
    // Rebuilds the sample times of AcquisitionBlock, so the step of 200000000 has to match the one
    // there.
    for (int j = 0; j < 4; ++j)
        samples += "          <sample id='" + std::to_string(j) + "'>\n            <value>" + values[j] +
                   "</value>\n            <timestamp>\n              <seconds>100</seconds>\n"
                   "              <nanoseconds>" + std::to_string(200000000 * j) +
                   "</nanoseconds>\n            </timestamp>\n            <status>0</status>\n          </sample>\n";
    EXPECT_EQ(Commands(text),
              Head("get_data") + "      <data id='0'>\n        <success/>\n        <capability>5</capability>\n"
                  "        <samples read='4' lost='2' first_sample_seconds='100' first_sample_nanoseconds='0'>\n" +
                  samples + "        </samples>\n      </data>\n"
                  "      <data id='1'>\n        <failure>Scripted refusal</failure>\n      </data>\n"
                  "      <data id='2'>\n        <failure>Scripted refusal</failure>\n      </data>\n" + Tail());
    // Two of the three entries failed, which is enough to fail the command even though entry 0 was
    // answered.
    EXPECT_FALSE(result);
    // Handle, access, count and time of each read. Entry 1 is the gap filled with zeros, and entry
    // 2 keeps zeros for all it did not name.
    EXPECT_EQ(Script->Requests, (std::vector<std::string>{"read_data 5 0 4 99.7", "read_data 0 0 0 0.0",
                                                          "read_data 8 0 0 0.0"}));
}

TEST_F(AcquisitionCommands, MalformedGetDataAndReleaseResourceWriteTheirDiagnosticsToTheLogOnly)
{
    // Standard output is captured around the run alone, and fetching the text ends the capture
    // before the checks.
    testing::internal::CaptureStdout();
    Run(Anonymous("<command type='get_data'><bogus/><data id='x'/></command>"
                  "<command type='release_resource'><other/><resource id='y'><inner/>1</resource></command>"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "");
    // One line per unexpected element, on the diagnostic logger.
    EXPECT_GE(Log.Count("cv2app.protocol.server.xml.commands.diagnostic|DEBUG|"), 3);
    EXPECT_GE(Log.Count("virtual void TGetData::StartElement"), 1);
    EXPECT_GE(Log.Count("virtual void TReleaseResource::TStateResource::StartElement"), 1);
}

// A refused release does not stop the ones after it: resource 13 is still released, but the
// command reports failure.
TEST_F(AcquisitionCommands, ReleaseResourceAnswersEveryResource)
{
    Script->Refused = {12};
    bool result = true;
    std::string reply = Run(Anonymous("<command type='release_resource'><resource id='0'>11</resource>"
                                      "<resource id='1'>12</resource><resource id='2'>13</resource></command>"),
                            &result);
    EXPECT_EQ(Commands(reply), Head("release_resource") +
                                   "      <resource id='0'>\n        <success/>\n      </resource>\n"
                                   "      <resource id='1'>\n        <failure>Scripted refusal</failure>\n"
                                   "      </resource>\n      <resource id='2'>\n        <success/>\n"
                                   "      </resource>\n" + Tail());
    EXPECT_FALSE(result);
    EXPECT_EQ(Script->Requests, (std::vector<std::string>{"release 11", "release 12", "release 13"}));
    // Nothing to release fails the command.
    reply = Run(Anonymous("<command type='release_resource'><description>x</description></command>"
                          "<command type='get_data'/>"), &result);
    // The failing command also ends the set, so nothing of the get_data behind it appears in the
    // reply.
    EXPECT_EQ(Commands(reply),
              Head("release_resource") +
                  "      <failure>No resource xml element found in release_resource command</failure>\n" + Tail());
    EXPECT_FALSE(result);
}

// The list is read with hold through the event cursor, and events are gathered by collection and
// entity, one event for each pair.
TEST_F(AcquisitionCommands, GetEventListOrdersCollectionsEntitiesAndEvents)
{
    TEventData event;
    event.TriggerType = 0;
    event.TriggerHandle = 77;  // no row: the empty collection, entity 0
    event.Flags = 8;
    event.Start = TTimestamp{1000, 1};
    event.Duration = TTimestamp{0, 100000000};
    event.Value = 115;
    Script->Events[1] = event;
    event.Start.Seconds = 2000;  // the later event of the same trigger wins
    Script->Events[2] = event;
    event.TriggerType = 11;  // no duration and no value for a type past 10
    event.TriggerHandle = 78;
    Script->Events[3] = event;
    bool result = false;
    const std::string reply = Run(AsAdministrator("<command type='get_event_list'/>"), &result);
    EXPECT_TRUE(result);
    // None of the triggers has a row, so all three events compete for the empty collection and
    // entity 0. The one shown starts at 2000 but has neither duration nor value, so it is event 3,
    // which has the same start as event 2 and was read after it.
    EXPECT_EQ(Commands(reply),
              Head("get_event_list") +
                  "      <success/>\n        <collection id='0'>\n          <name></name>\n"
                  "          <event id='0'>\n            <entity>0</entity>\n            <flags>8</flags>\n"
                  "            <time>\n              <begin>\n                <seconds>2000</seconds>\n"
                  "                <nanoseconds>1</nanoseconds>\n              </begin>\n            </time>\n"
                  "          </event>\n        </collection>\n" + Tail());
    // Read with hold: the events stay.
    EXPECT_EQ(Script->Events.size(), 3u);
    // Three reads find an event, and the fourth finds none and ends the list.
    EXPECT_EQ(Script->Count("read_event"), 4);
}

// Calls WriteEvents directly, without a daemon or a login, so that the collection names can be
// chosen freely.
TEST_F(AcquisitionCommands, GetEventListWritesCollectionsInByteOrder)
{
    TGetEventList::TEvents events;
    // Stores one event under its collection and entity. A second call with the same pair would
    // replace the first event.
    auto add = [&](const std::string &collection, int entity, int seconds, int type) {
        std::unique_ptr<TEventData> event(new TEventData());
        event->TriggerType = type;
        event->Start.Seconds = seconds;
        event->Duration = TTimestamp{0, 5};
        event->Value = 0.5;
        events[collection][entity] = std::move(event);
    };
    // Added out of order on purpose of the check below: the reply must follow the names and
    // entities, not the order of these calls.
    add("b", 2, 3, 0);
    add("B", 1, 2, 4);
    add("b", 0, 1, 1);
    add("<&>", 5, 4, 12);
    std::ostringstream reply;
    TGetEventList::WriteEvents(events, reply);
    // Builds the expected text of one event. Without known, as for type 12, both the duration and
    // the value are left out.
    auto event = [](int id, int entity, int seconds, bool known) {
        std::string text = "          <event id='" + std::to_string(id) + "'>\n            <entity>" +
                           std::to_string(entity) + "</entity>\n            <flags>0</flags>\n            <time>\n"
                           "              <begin>\n                <seconds>" + std::to_string(seconds) +
                           "</seconds>\n                <nanoseconds>0</nanoseconds>\n              </begin>\n";
        if (known)
            text += "              <duration>\n                <seconds>0</seconds>\n"
                    "                <nanoseconds>5</nanoseconds>\n              </duration>\n";
        text += "            </time>\n";
        if (known)
            text += "            <value>0.5</value>\n";
        return text + "          </event>\n";
    };
    // By byte value "<" comes before "B" and "B" before "b". The sort uses the raw name, which is
    // escaped only on output. Event ids run on across collections, from 0 to 3, and within "b"
    // entity 0 comes before entity 2.
    EXPECT_EQ(reply.str(),
              "        <collection id='0'>\n          <name>&lt;&amp;&gt;</name>\n" + event(0, 5, 4, false) +
                  "        </collection>\n        <collection id='1'>\n          <name>B</name>\n" +
                  event(1, 1, 2, true) + "        </collection>\n        <collection id='2'>\n"
                  "          <name>b</name>\n" + event(2, 0, 1, true) + event(3, 2, 3, true) +
                  "        </collection>\n");
}

// The good command in front is carried out, the unknown one is answered with a failure, and the
// valid one behind it must not run.
TEST_F(AcquisitionCommands, AnUnknownTypeAfterAGoodCommandStopsTheSet)
{
    Script->Capabilities[5] = Capability(3, 2, 2);
    bool result = true;
    const std::string reply = Run(AsAdministrator(
        "<command type='get_capability'><capability_handle>5</capability_handle></command>"
        "<command type='get_capabilities'/><command type='get_capability'><capability_handle>5</capability_handle>"
        "</command>"), &result);
    EXPECT_FALSE(result);
    // Exactly one read shows both halves: the first command reached the daemon and the third did
    // not.
    EXPECT_EQ(Script->Count("read_capability"), 1);
    EXPECT_NE(reply.find("<command type='get_capabilities'>\n    <result>\n      <failure>This type of command is "
                         "unknown and thus unsupported</failure>"),
              std::string::npos) << reply;
}

// The user exists and has a right, but not one that these four commands accept, so the refusal
// comes from the right and not from a failed login.
TEST_F(AcquisitionCommands, LoggedInCommandsRefuseUsersWithoutTheRight)
{
    ASSERT_TRUE(Security()->AddUser("reader", "r", ""));
    ASSERT_TRUE(Security()->AddRight("reader", 1, 8));
    const char *commands[] = {"get_event", "get_capability", "get_trigger", "get_event_list"};
    for (const char *command : commands) {
        Script->Requests.clear();
        bool result = true;
        const std::string reply = Run(As("reader", "r", std::string("<command type='") + command + "'/>"), &result);
        // The refusal stands in place of the whole command element, so there is no Head or Tail
        // around it.
        EXPECT_EQ(Commands(reply), Refusal(command, NoRight("reader"))) << command;
        EXPECT_FALSE(result);
        EXPECT_TRUE(Script->Requests.empty()) << command;
        // Before a login the PC may not run them either.
        EXPECT_EQ(Commands(Run(Anonymous(std::string("<command type='") + command + "'/>"))),
                  Refusal(command, NoRight("anonymous")))
            << command;
    }
}


// One capability element with fixed flags. Further child elements, such as a database part, go in
// through more and are inserted as they stand.
std::string CapabilityElement(int type, int channel, const std::string &more = "")
{
    return "<capability><type>" + std::to_string(type) + "</type><channel>" + std::to_string(channel) +
           "</channel><flags>2</flags>" + more + "</capability>";
}

std::string RequestCapability(const std::string &capabilities)
{
    return "<command type='request_capability'>" + capabilities + "</command>";
}

// The id is the position of the capability in the request, and the handle is the one the daemon
// gave it.
std::string AcquisitionSuccess(int id, int handle)
{
    return "      <capability id='" + std::to_string(id) + "'>\n        <success/>\n        <handle>" +
           std::to_string(handle) + "</handle>\n      </capability>\n";
}

// Closes a request_capability reply when a capability or the whole request failed without a more
// specific error; it follows the lines of the single capabilities.
const std::string AcquisitionUnknownError = "      <failure id='1'>UNKNOWN_ERROR</failure>\n";

// Shows the reply when all registrations succeed and when one in the middle is refused. Replies
// are handed out in order, so handle 11 goes to the first capability.
TEST_F(AcquisitionCommands, RequestCapabilityRegistersAndAnswersPerCapability)
{
    Script->RegistrationReplies = {11, 12, 13};
    bool result = false;
    std::string reply = Run(Anonymous(RequestCapability(CapabilityElement(3, 0) + CapabilityElement(3, 1) +
                                                        CapabilityElement(3, 2))),
                            &result);
    EXPECT_EQ(Commands(reply), Head("request_capability") + AcquisitionSuccess(0, 11) + AcquisitionSuccess(1, 12) +
                                   AcquisitionSuccess(2, 13) + Tail());
    EXPECT_TRUE(result);
    EXPECT_EQ(Script->Requests, (std::vector<std::string>{"register 3 0", "register 3 1", "register 3 2"}));

    // A, B, C with B refused: A keeps its handle, B shows the daemon's text,
    // C (whose reply is never read) is not shown.
    Script->Requests.clear();
    // Replaces the whole queue, so nothing is left over from the first run. The 0 refuses the
    // second capability.
    Script->RegistrationReplies = {21, 0, 23};
    // The brackets check that the daemon's text is escaped before it goes into the reply.
    Script->ErrorText = "Refused <order>";
    reply = Run(Anonymous(RequestCapability(CapabilityElement(3, 0) + CapabilityElement(47, 0) +
                                            CapabilityElement(3, 2))),
                &result);
    EXPECT_EQ(Commands(reply), Head("request_capability") + AcquisitionSuccess(0, 21) +
                                   "      <capability id='1'>\n        <failure id='14'>Refused &lt;order&gt;"
                                   "</failure>\n      </capability>\n" + AcquisitionUnknownError + Tail());
    EXPECT_FALSE(result);
    // All three requests are sent before the refusal is read, so C was requested although the
    // reply does not mention it.
    EXPECT_EQ(Script->Count("register"), 3);
}

TEST_F(AcquisitionCommands, RequestCapabilityNeverShowsAnUnregisteredRecordAsSuccess)
{
    // The dependent record is listed first but registered after the
    // independent group, which fails: it was never sent.
    Script->RegistrationReplies = {0};
    bool result = true;
    const std::string reply = Run(Anonymous(RequestCapability(
        "<capability><type>3</type><channel is_reference='yes'>1</channel></capability>" + CapabilityElement(3, 0))),
        &result);
    // Record 0 gets a text of its own because the daemon never saw it. The refused record 1 is not
    // listed after it, as the reply ends at the first failure.
    EXPECT_EQ(Commands(reply), Head("request_capability") +
                                   "      <capability id='0'>\n        <failure id='14'>Capability not registered"
                                   "</failure>\n      </capability>\n" + AcquisitionUnknownError + Tail());
    EXPECT_FALSE(result);
    EXPECT_EQ(Script->Requests, (std::vector<std::string>{"register 3 0"}));
}

// A channel reference needs the handle of the record it names, so records without references are
// registered first whatever their place in the request.
TEST_F(AcquisitionCommands, RequestCapabilityResolvesReferencesAfterTheIndependentGroup)
{
    Script->RegistrationReplies = {31, 32};
    bool result = false;
    const std::string reply = Run(Anonymous(RequestCapability(
        "<capability><type>3</type><channel is_reference='yes'>1</channel></capability>" + CapabilityElement(3, 2))),
        &result);
    // Handles follow the order of sending, but the reply follows the order of the request: record
    // 1 was sent first and got 31, record 0 got 32.
    EXPECT_EQ(Commands(reply),
              Head("request_capability") + AcquisitionSuccess(0, 32) + AcquisitionSuccess(1, 31) + Tail());
    EXPECT_TRUE(result);
    // The dependent one went second, with the handle of record 1 as channel.
    EXPECT_EQ(Script->Requests, (std::vector<std::string>{"register 3 2", "register 3 31"}));
}

// Rights and types are checked for the whole request before anything is sent, so one capability
// that is not allowed also keeps the allowed ones from the daemon.
TEST_F(AcquisitionCommands, RequestCapabilityRefusalsSendNothing)
{
    // Rights are granted by the index of a capability in the table and not by its code. The
    // assertions below stop the test if a code has no usable index.
    const int rms = TCapability::GetIndexByCode(3);
    const int apparent = TCapability::GetIndexByCode(29);
    ASSERT_GT(rms, 0);
    ASSERT_GT(apparent, 0);
    ASSERT_TRUE(Security()->AddUser("rms", "r", ""));
    ASSERT_TRUE(Security()->AddRight("rms", rms, 3));
    ASSERT_TRUE(Security()->AddUser("underdev", "u", ""));
    // In the cases below this right admits type 167 but neither admits nor is checked against the
    // table index used for the user "rms"; type 172 is refused.
    ASSERT_TRUE(Security()->AddRight("underdev", 168, 3));
    const std::string chief = Administrator;
    const struct {
        std::string user;
        std::string secret;
        std::string capabilities;
        std::string refusal;  // empty: allowed
    } cases[] = {
        {"rms", "r", CapabilityElement(3, 0), ""},
        {"rms", "r", CapabilityElement(3, 0) + CapabilityElement(29, 0), NoRight("rms")},
        {"underdev", "u", CapabilityElement(167, 0), ""},
        {"underdev", "u", CapabilityElement(167, 0) + CapabilityElement(172, 0), NoRight("underdev")},
        {chief, AdministratorSecret, CapabilityElement(180, 0), ""},
        // Code 18 is known to neither the table nor the daemon: refused for
        // a wildcard user too, before anything is sent.
        {chief, AdministratorSecret, CapabilityElement(18, 0), "Unknown capability type: 18"},
        {chief, AdministratorSecret, CapabilityElement(3, 0) + CapabilityElement(-5, 0),
         "Unknown capability type: -5"},
    };
    for (const auto &c : cases) {
        Script->Requests.clear();
        // Enough replies for each case, so a refusal cannot come from an empty queue.
        Script->RegistrationReplies = {41, 42};
        bool result = c.refusal.empty();
        const std::string reply = Run(As(c.user, c.secret, RequestCapability(c.capabilities)), &result);
        if (c.refusal.empty()) {
            EXPECT_TRUE(result) << c.user << c.capabilities;
            // Each allowed case asks for one capability, so one request is expected.
            EXPECT_EQ(Script->Count("register"), 1) << c.user << c.capabilities;
            continue;
        }
        // Here the refusal is nested inside the normal command element and followed by the general
        // error, unlike the refusals of the other commands.
        EXPECT_EQ(Commands(reply), Head("request_capability") + Refusal("request_capability", c.refusal) +
                                       AcquisitionUnknownError + Tail())
            << c.user << c.capabilities;
        EXPECT_FALSE(result);
        EXPECT_TRUE(Script->Requests.empty()) << c.user << c.capabilities;
    }
}

// References, sub-index ids and storage settings are checked before the first registration, so a
// faulty request leaves no handle behind at the daemon.
TEST_F(AcquisitionCommands, RequestCapabilityFaultsOfTheRequestSendNothing)
{
    const struct {
        std::string capabilities;
        std::string failure;
    } cases[] = {
        {"<capability><type>3</type><channel is_reference='yes'>2</channel></capability>" + CapabilityElement(3, 0),
         "Capability 0: channel reference 2 names no capability"},
        {"<capability><type>3</type><subindex><value id='1' is_reference='yes'>-1</value></subindex></capability>",
         "Capability 0: sub index 1 reference -1 names no capability"},
        {"<capability><type>3</type><subindex><value>4</value></subindex></capability>",
         "Sub index value of capability 0 without an id"},
        {"<capability><type>3</type><subindex><value is_reference='yes'>0</value></subindex></capability>",
         "Sub index is_reference of capability 0 without an id"},
        {"<capability><type>3</type><subindex><value id='256'>4</value></subindex></capability>",
         "Invalid sub index id: 256"},
        {"<capability><type>3</type><subindex><value id='-1'>4</value></subindex></capability>",
         "Invalid sub index id: -1"},
        {"<capability><type>3</type><database><entity>1</entity><max_samples>0</max_samples></database>"
         "</capability>",
         "Capability 0: max_samples 0"},
    };
    for (const auto &c : cases) {
        Script->Requests.clear();
        Script->RegistrationReplies = {51, 52};
        bool result = true;
        const std::string reply = Run(Anonymous(RequestCapability(c.capabilities)), &result);
        // A fault of the request is reported once for the whole command, with no lines for the
        // single capabilities.
        EXPECT_EQ(Commands(reply), Head("request_capability") + "      <failure id='1'>" + c.failure +
                                       "</failure>\n" + Tail())
            << c.capabilities;
        EXPECT_FALSE(result);
        EXPECT_TRUE(Script->Requests.empty()) << c.capabilities;
    }
    // Sub-index ids 2 to 255 are taken as 0, as before.
    Script->RegistrationReplies = {53};
    bool result = false;
    Run(Anonymous(RequestCapability(
            "<capability><type>3</type><subindex><value id='7'>4</value></subindex></capability>")),
        &result);
    EXPECT_TRUE(result);
    // The script keeps each registered record under its handle, so what was really sent can be
    // read back: the value given for id 7 arrived as sub-index 0.
    EXPECT_EQ(Script->Capabilities[53].SubIndex0, 4);
}

// Both registrations succeed and the step after them fails, so the command has to undo them.
TEST_F(AcquisitionCommands, RequestCapabilityReleasesWhatItCannotStoreOrRead)
{
    // No "client" handler takes a reader here: the command fails and gives
    // its capabilities back, so nothing stays registered without a reader.
    Script->RegistrationReplies = {61, 62};
    bool result = true;
    const std::string reply = Run(Anonymous(RequestCapability(
        CapabilityElement(3, 0, "<database><collection>U</collection><entity>0</entity></database>") +
        CapabilityElement(3, 1))), &result);
    EXPECT_FALSE(result);
    EXPECT_NE(Commands(reply).find("<failure id='8'>UNABLE_TO_STORE_MEASUREMENT_INTO_DATA_DATABASE</failure>"),
              std::string::npos) << reply;
    // Both handles go back, including that of the capability without a database element.
    EXPECT_EQ(Script->Count("release"), 2);
    // Looks for each release anywhere in the notes, so the order of the two is left open.
    EXPECT_NE(std::find(Script->Requests.begin(), Script->Requests.end(), "release 61"), Script->Requests.end());
    EXPECT_NE(std::find(Script->Requests.begin(), Script->Requests.end(), "release 62"), Script->Requests.end());
    // A released handle must not be reported as a success, since the client could no longer use
    // it.
    EXPECT_EQ(Commands(reply).find("<success/>"), std::string::npos) << reply;
}

}  // namespace
