// request_trigger against a scripted daemon: the path table with its
// conversions and defaults, the split into groups, the compound text, and
// the all-or-nothing registration with its reply.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TDataDatabaseFixture.h"
#include "TLogCapture.h"
#include "TProtocolFixture.h"
#include "TScriptedDaemon.h"
#include "configuration/TConfiguration.h"
#include "core/IStateContext.h"
#include "core/TExpatParser.h"
#include "protocol/server/xml/commands/TRequestTrigger.h"
#include "core/TSaxParserConsumer.h"
#include "handlers/IHandlee.h"
#include "handlers/IHandler.h"
#include "handlers/IHandlerCommand.h"

namespace {

// The context acts as its own consumer through Instance(), with empty callbacks, and hands out the
// consumer under test through CommandInstance(). It only stores the two pointers and deletes
// neither, so both targets must outlive it.
class TParseContext : public IStateContext, public ISaxParserConsumer {
public:
    TParseContext(ICommand *command, ISaxParserConsumer *consumer) : Command(command), Consumer(consumer) {}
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

// The triggers that one command element parses into. The consumer starts
// above the command element, so that the element's own start builds the
// "/command" path as the command set's hand-over would.
std::vector<TTriggerData> Parse(const std::string &body)
{
    // The declaration order matters: the consumer points to the command, the context to both, and
    // the parser to the text, the context and the consumer. Locals are destroyed in reverse order,
    // so each object goes before what it points to.
    TRequestTrigger command;
    TSaxParserConsumer<TRequestTrigger> consumer(&command, "");
    TParseContext context(&command, &consumer);
    // The wrapper supplies the single root element that XML demands. An empty body therefore still
    // parses, as "<command></command>", and several sibling triggers remain one well-formed
    // document.
    const std::string document = "<command>" + body + "</command>";
    TExpatParser parser(&document, &context, &consumer);
    // A non-fatal EXPECT is needed here because the ASSERT macros of googletest return without a
    // value and so do not compile in a function that returns a vector. The body in the message
    // tells which table case failed.
    EXPECT_TRUE(parser.Parse()) << body;
    return command.GetTriggers();
}

TEST(RequestTriggerParse, EveryTriggerRowReachesItsField)
{
    // The numbers mostly differ, and from the slew element up to the compound holdoff they all do,
    // so a value that lands in a neighbour's field shows up as a mismatch. The many holdoff
    // elements in particular can be told apart only by their parent path.
    const std::vector<TTriggerData> triggers = Parse(
        "<trigger><type>1</type><channel>2</channel><capability>3</capability><notify>6</notify><flags>5</flags>"
        "<subindex><value id='1'>7</value></subindex>"
        "<dsi><level>0.9</level><hysteresis>2</hysteresis><rated>230</rated><limit>1.5</limit><holdoff>0.25</holdoff>"
        "</dsi><level><slope>-1</slope><amount>240.5</amount><hysteresis>1.5</hysteresis><holdoff>3</holdoff></level>"
        "<slew><delta>4.5</delta><holdoff>5</holdoff></slew><phase><dphi>6.5</dphi><holdoff>7</holdoff></phase>"
        "<form><delta>8.5</delta><holdoff>9</holdoff></form><change><delta>10.5</delta><holdoff>11</holdoff></change>"
        "<time><seconds>12</seconds><nanoseconds>13</nanoseconds></time>"
        "<repetition><seconds>14</seconds><nanoseconds>15</nanoseconds></repetition>"
        "<transient><level>16.5</level><pretrigger>0.13107</pretrigger><holdoff>17</holdoff></transient>"
        "<manual><holdoff>18</holdoff></manual>"
        "<compound is_reference='yes'><combine>0 0 OR</combine><holdoff>19</holdoff></compound>"
        "<database store='no'><collection>dips</collection><entity>4</entity></database>"
        "<begin><seconds>20</seconds><nanoseconds>21</nanoseconds></begin>"
        "<end><seconds>22</seconds><nanoseconds>23</nanoseconds></end></trigger>");
    ASSERT_EQ(triggers.size(), 1u);
    const TTriggerData &t = triggers[0];
    EXPECT_EQ(t.Type, 1);
    EXPECT_EQ(t.Channel, 2);
    EXPECT_EQ(t.Capability, 3);
    // The notify element fills Action, a number. It is unrelated to the Actions list, which is
    // built from action elements.
    EXPECT_EQ(t.Action, 6);
    EXPECT_EQ(t.Flags, 5);
    // Only id='1' is given, so the 7 goes to SubIndex1 and SubIndex0 keeps its default of 0.
    EXPECT_EQ(t.SubIndex0, 0);
    EXPECT_EQ(t.SubIndex1, 7);
    EXPECT_DOUBLE_EQ(t.DsiData.Level, 0.9);
    EXPECT_DOUBLE_EQ(t.DsiData.Hysteresis, 2);
    EXPECT_DOUBLE_EQ(t.DsiData.Rated, 230);
    EXPECT_DOUBLE_EQ(t.DsiData.Limit, 1.5);
    EXPECT_DOUBLE_EQ(t.DsiData.Holdoff, 0.25);
    EXPECT_EQ(t.LevelData.Slope, -1);
    EXPECT_DOUBLE_EQ(t.LevelData.Amount, 240.5);
    EXPECT_DOUBLE_EQ(t.LevelData.Hysteresis, 1.5);
    EXPECT_DOUBLE_EQ(t.LevelData.Holdoff, 3);
    EXPECT_DOUBLE_EQ(t.SlewRateData.Delta, 4.5);
    EXPECT_DOUBLE_EQ(t.SlewRateData.Holdoff, 5);
    EXPECT_DOUBLE_EQ(t.PhaseData.Delta, 6.5);
    EXPECT_DOUBLE_EQ(t.PhaseData.Holdoff, 7);
    EXPECT_DOUBLE_EQ(t.SignalFormData.Delta, 8.5);
    EXPECT_DOUBLE_EQ(t.SignalFormData.Holdoff, 9);
    EXPECT_DOUBLE_EQ(t.SignalFormChangeData.Delta, 10.5);
    EXPECT_DOUBLE_EQ(t.SignalFormChangeData.Holdoff, 11);
    // The time element supplies TimeData.Start and the repetition element TimeData.Repetition,
    // while begin and end fill separate fields of the record itself.
    EXPECT_EQ(t.TimeData.Start.Seconds, 12);
    EXPECT_EQ(t.TimeData.Start.Nanoseconds, 13);
    EXPECT_EQ(t.TimeData.Repetition.Seconds, 14);
    EXPECT_EQ(t.TimeData.Repetition.Nanoseconds, 15);
    EXPECT_DOUBLE_EQ(t.TransientData.Level, 16.5);
    EXPECT_DOUBLE_EQ(t.TransientData.Pretrigger, 0.13107);
    EXPECT_DOUBLE_EQ(t.TransientData.Holdoff, 17);
    EXPECT_DOUBLE_EQ(t.ManualData.Holdoff, 18);
    EXPECT_TRUE(t.CompoundData.IsReference);
    EXPECT_EQ(t.CompoundData.Expression, "0 0 OR");
    EXPECT_DOUBLE_EQ(t.CompoundData.Holdoff, 19);
    // The presence of the database element sets DatabaseFlag, and its store attribute is held
    // separately. With store='no' the flag is therefore still true while Store is false.
    EXPECT_TRUE(t.DatabaseFlag);
    EXPECT_FALSE(t.Store);
    EXPECT_EQ(t.Collection, "dips");
    EXPECT_EQ(t.Entity, 4);
    EXPECT_EQ(t.Begin.Seconds, 20);
    EXPECT_EQ(t.Begin.Nanoseconds, 21);
    EXPECT_EQ(t.End.Seconds, 22);
    EXPECT_EQ(t.End.Nanoseconds, 23);
    EXPECT_TRUE(t.Actions.empty());
}

TEST(RequestTriggerParse, EveryActionRowReachesItsField)
{
    const std::vector<TTriggerData> triggers = Parse(
        "<trigger><action><capability><type>3</type><channel is_reference='yes'>1</channel><flags>4294967295</flags>"
        "<subindex><value id='1' is_reference='yes'>0</value></subindex>"
        "<free><interval>600</interval><start>7</start></free><size><samples>3000</samples><seconds>60</seconds></size>"
        "<database store='no'><pretrigger><seconds>1</seconds><nanoseconds>100000000</nanoseconds></pretrigger>"
        "<posttrigger><seconds>2</seconds><nanoseconds>200000000</nanoseconds><samples>50</samples></posttrigger>"
        "<collection>dipwave</collection><entity>0</entity><max_samples>100</max_samples></database>"
        "</capability></action></trigger>");
    ASSERT_EQ(triggers.size(), 1u);
    ASSERT_EQ(triggers[0].Actions.size(), 1u);
    const TTriggerActionData &a = triggers[0].Actions[0];
    EXPECT_EQ(a.Type, 3);
    EXPECT_TRUE(a.ChannelIsReference);
    EXPECT_EQ(a.Channel, 1);
    // 4294967295 is the largest unsigned 32-bit value. A conversion through a signed 32-bit
    // integer could not hold it, so this pins the unsigned path for flags.
    EXPECT_EQ(a.Flags, 4294967295u);
    // The is_reference attribute belongs to one value element: id='1' marks SubIndex1 alone, and
    // SubIndex0 stays a plain number.
    EXPECT_FALSE(a.SubIndex0IsReference);
    EXPECT_TRUE(a.SubIndex1IsReference);
    EXPECT_EQ(a.SubIndex1, 0);
    EXPECT_EQ(a.FreeInterval, 600);
    EXPECT_EQ(a.FreeStart, 7);
    // The size element has two independent children: samples goes to BufferSize and seconds to
    // BufferTime. Both can be given at once, as here.
    EXPECT_EQ(a.BufferSize, 3000);
    EXPECT_EQ(a.BufferTime, 60);
    EXPECT_TRUE(a.DatabaseFlag);
    EXPECT_FALSE(a.Store);
    EXPECT_EQ(a.Pretrigger.Seconds, 1);
    EXPECT_EQ(a.Pretrigger.Nanoseconds, 100000000);
    EXPECT_EQ(a.Posttrigger.Seconds, 2);
    EXPECT_EQ(a.Posttrigger.Nanoseconds, 200000000);
    // The posttrigger takes a sample count beside its time, and that count has a field outside the
    // Posttrigger pair. The pretrigger in this request has only the time.
    EXPECT_EQ(a.PosttriggerSamples, 50);
    EXPECT_EQ(a.Collection, "dipwave");
    EXPECT_EQ(a.Entity, 0);
    EXPECT_EQ(a.MaximumSamples, 100u);
}

TEST(RequestTriggerParse, ConversionsDefaultsAndNumbering)
{
    // Each row pairs a body with a lambda that captures nothing, since only such lambdas convert
    // to the plain function pointer of check. The rows show that unreadable text gives a fixed
    // value instead of a parse failure (type "abc" becomes 0, max_samples "x" becomes 4294967295)
    // and that attributes compare by exact case: store='No' leaves Store true and
    // is_reference='YES' leaves IsReference false.
    const struct {
        const char *body;
        bool (*check)(const std::vector<TTriggerData> &);
    } cases[] = {
        {"", [](const std::vector<TTriggerData> &t) { return t.empty(); }},
        {"<trigger><type>abc</type></trigger>",
         [](const std::vector<TTriggerData> &t) { return t.size() == 1 && t[0].Type == 0; }},
        {"<trigger><action><capability><database><max_samples>x</max_samples></database></capability></action>"
         "</trigger>",
         [](const std::vector<TTriggerData> &t) { return t[0].Actions[0].MaximumSamples == 4294967295u; }},
        {"<trigger><database store='No'/></trigger>",
         [](const std::vector<TTriggerData> &t) { return t[0].DatabaseFlag && t[0].Store; }},
        {"<trigger><database/></trigger>",
         [](const std::vector<TTriggerData> &t) { return t[0].DatabaseFlag && t[0].Store && t[0].Entity == -1; }},
        {"<trigger><compound is_reference='YES'><combine>0</combine></compound></trigger>",
         [](const std::vector<TTriggerData> &t) { return !t[0].CompoundData.IsReference; }},
        // An empty trigger keeps its position once a later one sets a field;
        // an empty last one leaves no record.
        {"<trigger/><trigger><type>2</type></trigger><trigger/>",
         [](const std::vector<TTriggerData> &t) { return t.size() == 2 && t[0].Type == 0 && t[1].Type == 2; }},
        // Actions are numbered per trigger.
        {"<trigger><action><capability><type>1</type></capability></action>"
         "<action><capability><type>2</type></capability></action></trigger>"
         "<trigger><action><capability><type>5</type></capability></action></trigger>",
         [](const std::vector<TTriggerData> &t) {
             // The action of the second trigger must be at index 0 of its own list. A count
             // running on from the first trigger's two actions would put the 5 at index 2.
             return t[0].Actions.size() == 2 && t[0].Actions[1].Type == 2 && t[1].Actions.size() == 1 &&
                    t[1].Actions[0].Type == 5;
         }},
        // One sub-index cursor serves triggers and actions.
        {"<trigger><subindex><value id='1'>3</value></subindex>"
         "<action><capability><subindex><value>9</value></subindex></capability></action></trigger>",
         [](const std::vector<TTriggerData> &t) {
             // The action's value element has no id, so it lands wherever the cursor stands. The
             // trigger's id='1' left it at 1, hence 9 goes to SubIndex1; a cursor reset for the
             // action would have put it in SubIndex0.
             return t[0].SubIndex1 == 3 && t[0].Actions[0].SubIndex1 == 9 && t[0].Actions[0].SubIndex0 == 0;
         }},
        // A text split by the parser arrives whole.
        {"<trigger><database><collection>a&amp;b</collection></database>"
         "<compound><combine>0 1 &amp;</combine></compound></trigger>",
         [](const std::vector<TTriggerData> &t) {
             // Expat reports character data around an entity in separate calls, so "a&amp;b" comes
             // in pieces. The consumer has to join them before the field is set, or the collection
             // would hold only a part of "a&b".
             return t[0].Collection == "a&b" && t[0].CompoundData.Expression == "0 1 &";
         }},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(c.check(Parse(c.body))) << c.body;
}

TEST(RequestTriggerSplit, IndependentRecordsGoFirstByTheTwoEndedExchange)
{
    std::vector<TTriggerData> records(4);
    // Type 6 is the compound type, which may depend on the handles of other triggers. The
    // predicate below accepts the other types as independent.
    const int types[] = {6, 1, 6, 2};
    std::vector<TTriggerData *> list;
    for (int i = 0; i < 4; ++i) {
        records[static_cast<std::size_t>(i)].Type = types[i];
        list.push_back(&records[static_cast<std::size_t>(i)]);
    }
    // The scan from the left stops at A (type 6) and the scan from the right at D (type 2), and
    // the two are exchanged. The scans then cross between B and C, so nothing else moves. The
    // result, 2, is both the size of the independent group and the index of the first compound
    // one. Only pointers move: the records keep their places, which matters because references
    // name a trigger by its position in the request.
    const std::size_t independent =
        TRequestTrigger::Partition(list, [](const TTriggerData &r) { return r.Type != 6; });
    EXPECT_EQ(independent, 2u);
    // A, B, C, D become D, B, C, A.
    EXPECT_EQ(list, (std::vector<TTriggerData *>{&records[3], &records[1], &records[2], &records[0]}));
}

TEST(RequestTriggerCompound, TheCombineTextBecomesItems)
{
    std::vector<TTriggerData> triggers(2);
    // The handles differ from the indexes 0 and 1, so the output shows whether an operand was
    // replaced by a handle or kept as written.
    triggers[0].TriggerHandle = 41;
    triggers[1].TriggerHandle = 42;
    // An operand becomes two items, 4 and its number; an operator becomes one: AND 0, NEG 1, OR 2,
    // XOR 3. With references on, "1 NEG 0 XOR 0 OR" gives 4 42, 1, 4 41, 3, 4 41, 2, as index 1
    // has handle 42 and index 0 has 41. An unknown operator, such as the lower-case "and", adds no
    // item and the earlier ones are kept. A null log means that no parsing message may appear.
    const struct {
        const char *combine;
        bool reference;
        std::vector<int32_t> items;
        const char *log;
    } cases[] = {
        {"0 1 AND", false, {4, 0, 4, 1, 0}, nullptr},
        {"0 1 AND ", false, {4, 0, 4, 1, 0}, "Unknown error in compound string parsing"},
        {"0 1 NAND", false, {4, 0, 4, 1}, "Unknown operator in compound string parsing"},
        {"1 NEG 0 XOR 0 OR", true, {4, 42, 1, 4, 41, 3, 4, 41, 2}, nullptr},
        {"0 and", false, {4, 0}, "Unknown operator in compound string parsing"},
    };
    for (const auto &c : cases) {
        // The capture is made anew for each case, so the count of 1 below refers to this
        // expression alone.
        TLogCapture capture;
        TTriggerData record;
        record.Type = 6;
        record.CompoundData.Expression = c.combine;
        record.CompoundData.IsReference = c.reference;
        TRequestTrigger::TranslateCompound(record, triggers);
        EXPECT_EQ(record.CompoundData.Operands, c.items) << c.combine;
        if (c.log != nullptr)
            EXPECT_EQ(capture.Count(c.log), 1) << c.combine << "\n" << capture.Text();
        else
            EXPECT_EQ(capture.Count("compound string parsing"), 0) << c.combine;
    }
}

// The fixture replaces the daemon connection with a scripted one. Every daemon made by the factory
// shares one script, so handles, requests and the connection count add up over all connections of
// a test. A test fills the script first, runs a command and then inspects the script.
class RequestTrigger : public TProtocolFixture {
protected:
    RequestTrigger() : Script(std::make_shared<TDaemonScript>())
    {
        // The local copy lets the lambda own a share of the script instead of capturing the
        // fixture's this pointer.
        std::shared_ptr<TDaemonScript> script = Script;
        TConfiguration::Instance()->SetIECDaemonFactory([script] { return new TScriptedDaemon(script); });
    }
    // The configuration is a singleton that outlives the test, so the factory has to be taken out
    // again. Otherwise later tests would go on with this test's script.
    ~RequestTrigger() override { TConfiguration::Instance()->SetIECDaemonFactory(nullptr); }

    // Returns only the lines inside the command's result element, so that tests can compare exact
    // text including the indentation. If the opening is not found, the whole reply is returned,
    // which makes the comparison fail with the full text in view.
    std::string Results(const std::string &triggers, bool *result)
    {
        const std::string reply =
            Run(AsAdministrator("<command type='request_trigger'>" + triggers + "</command>"), result);
        const std::string head = "  <command type='request_trigger'>\n    <result>\n";
        const std::string::size_type begin = reply.find(head);
        const std::string::size_type end = reply.find("    </result>\n", begin);
        EXPECT_NE(begin, std::string::npos) << reply;
        return begin == std::string::npos ? reply : reply.substr(begin + head.size(), end - begin - head.size());
    }

    static std::string Level(const std::string &extra = "")
    {
        return "<trigger><type>1</type><channel>0</channel>" + extra + "</trigger>";
    }
    // The id is the position of the trigger in the request, counted from 0, not the order in which
    // it was registered.
    static std::string Success(int id, int handle)
    {
        return "      <trigger id='" + std::to_string(id) + "'>\n        <success/>\n        <handle>" +
               std::to_string(handle) + "</handle>\n      </trigger>\n";
    }
    // The text goes in unescaped, so a caller must pass it in the form the reply has, for example
    // "&lt;" for "<".
    static std::string Failure(int id, const std::string &text)
    {
        return "      <trigger id='" + std::to_string(id) + "'>\n        <failure id='14'>" + text +
               "</failure>\n      </trigger>\n";
    }

    std::shared_ptr<TDaemonScript> Script;
};

// This line closes the result of a request that failed after triggers were handled. It stands
// beside the trigger elements, with failure id 1, whereas a failure inside a trigger has id 14.
const std::string TriggerUnknownError = "      <failure id='1'>UNKNOWN_ERROR</failure>\n";
// The text reported for a trigger that the daemon had accepted but that was given back because
// something else in the request failed.
const std::string Released = "Trigger released after a failed request";

TEST_F(RequestTrigger, RegistersEachTriggerOnItsOwnConnection)
{
    // The script hands out these replies in the order of registration, so the first trigger gets
    // 11 and the second 12.
    Script->RegistrationReplies = {11, 12};
    bool result = false;
    EXPECT_EQ(Results(Level() + Level(), &result), Success(0, 11) + Success(1, 12));
    EXPECT_TRUE(result);
    EXPECT_EQ(Script->Connections, 2);
    // Level() sends no end element, so the end is 0 s 0 ns when the request is built. What reaches
    // the daemon is the largest signed 32-bit second and the last nanosecond of a second. The
    // ASSERT stops the test before the lookups if handle 11 is absent.
    ASSERT_EQ(Script->Triggers.count(11), 1u);
    // An end of 0 s 0 ns is an open end.
    EXPECT_EQ(Script->Triggers[11].End.Seconds, 2147483647);
    EXPECT_EQ(Script->Triggers[11].End.Nanoseconds, 999999999);
}

TEST_F(RequestTrigger, WithoutTriggersSucceedsAndOpensNoConnection)
{
    // The flag starts as the opposite of what is expected, here and in the other tests, so a run
    // that leaves it untouched is caught.
    bool result = false;
    EXPECT_EQ(Results("", &result), "");
    EXPECT_TRUE(result);
    EXPECT_EQ(Script->Connections, 0);
    EXPECT_TRUE(Script->Requests.empty());
}

TEST_F(RequestTrigger, CompoundReferencesTakeTheHandlesOfTheIndependentGroup)
{
    // The compound trigger is written first but refers to index 1, so the plain trigger has to be
    // registered before it. That one receives 31 and the compound one 32.
    Script->RegistrationReplies = {31, 32};
    bool result = false;
    EXPECT_EQ(Results("<trigger><type>6</type><compound is_reference='yes'><combine>1 1 OR</combine></compound>"
                      "</trigger>" + Level(), &result),
              Success(0, 32) + Success(1, 31));
    EXPECT_TRUE(result);
    // The reference "1 1 OR" has become 4 31 4 31 2: index 1 was replaced by its handle 31 twice,
    // followed by the item for OR. The reply above is still in the order of the request.
    EXPECT_EQ(Script->Requests, (std::vector<std::string>{"register_trigger 1 0", "register_trigger 6 0 4 31 4 31 2"}));
}

TEST_F(RequestTrigger, ActionsGoOnAConnectionOfTheirOwn)
{
    // Triggers and actions draw from the same list of replies, triggers first: 51 is the trigger
    // and 61 its action. The reply names the trigger's handle only.
    Script->RegistrationReplies = {51, 61};
    Script->Capabilities[61].BufferSize = 0;
    bool result = false;
    EXPECT_EQ(Results(Level("<action><capability><type>3</type><channel>2</channel></capability></action>"), &result),
                      Success(0, 51));
    EXPECT_TRUE(result);
    // One connection for the trigger, one for its actions.
    EXPECT_EQ(Script->Connections, 2);
    EXPECT_EQ(Script->Count("register"), 1);
}

TEST_F(RequestTrigger, IsAllOrNothing)
{
    // The second trigger is refused: the first is released and listed as
    // such, never as a success.
    Script->RegistrationReplies = {71, 0};
    // The angle brackets check that the daemon's text is escaped before it enters the reply. A
    // handle of 0 in the list above stands for the refusal that makes this text appear.
    Script->ErrorText = "Refused <level>";
    bool result = true;
    // Three triggers were sent but two are listed: the first was released, the second was refused,
    // and the third gets no entry because the request ended before it.
    EXPECT_EQ(Results(Level() + Level() + Level(), &result),
              Failure(0, Released) + Failure(1, "Refused &lt;level&gt;") + TriggerUnknownError);
    EXPECT_FALSE(result);
    EXPECT_EQ(Script->Count("release"), 1);
    EXPECT_TRUE(Script->Triggers.empty());

    // A refused action releases its trigger and the other actions.
    Script->Requests.clear();
    // Both triggers register, as 81 and 82, before any action does. The first action gets 91 and
    // the second gets 0, the refusal.
    Script->RegistrationReplies = {81, 82, 91, 0};
    Script->ErrorText = "No such capability";
    // The refused action is reported under the trigger that contains it, with the daemon's text,
    // so trigger 1 does not show the released text although it had a handle and was released too.
    EXPECT_EQ(Results(Level() + Level("<action><capability><type>3</type></capability></action>"
                                      "<action><capability><type>99</type></capability></action>"), &result),
              Failure(0, Released) + Failure(1, "No such capability") + TriggerUnknownError);
    EXPECT_FALSE(result);
    // The three releases are the triggers 81 and 82 and the action 91. The count relies on the
    // request list having been cleared after the first part.
    EXPECT_EQ(Script->Count("release"), 3);
    EXPECT_TRUE(Script->Triggers.empty());
    EXPECT_TRUE(Script->Capabilities.empty());
}

TEST_F(RequestTrigger, AnUnsentRequestFailsWithTheClientsText)
{
    // Nothing was registered, so there is nothing to give back, and the trigger carries the
    // client's error text instead of the released one.
    Script->SendTriggers = false;
    Script->ErrorText = "Connection refused";
    bool result = true;
    EXPECT_EQ(Results(Level(), &result), Failure(0, "Connection refused") + TriggerUnknownError);
    EXPECT_FALSE(result);
}

TEST_F(RequestTrigger, FaultsOfTheRequestRegisterNothing)
{
    // The faults are, in order: a compound reference to index 2 among two triggers, a channel
    // reference to index 1 with one trigger, a sub-index reference of -1, and sub-index ids of 256
    // and -1. The first body also has a faultless second trigger, which must not be registered
    // either.
    const char *const bodies[] = {
        "<trigger><type>6</type><compound is_reference='yes'><combine>0 2 OR</combine></compound></trigger>"
        "<trigger><type>1</type></trigger>",
        "<trigger><type>1</type><action><capability><channel is_reference='yes'>1</channel></capability></action>"
        "</trigger>",
        "<trigger><type>1</type><action><capability><subindex><value id='0' is_reference='yes'>-1</value>"
        "</subindex></capability></action></trigger>",
        "<trigger><type>1</type><subindex><value id='256'>1</value></subindex></trigger>",
        "<trigger><type>1</type><subindex><value id='-1'>1</value></subindex></trigger>",
    };
    for (const char *body : bodies) {
        Script->Requests.clear();
        bool result = true;
        const std::string reply = Results(body, &result);
        EXPECT_FALSE(result) << body;
        EXPECT_TRUE(Script->Requests.empty()) << body;
        // A fault in the request is reported for the command as a whole, so no trigger is listed,
        // not even as released.
        EXPECT_EQ(reply.find("<trigger"), std::string::npos) << reply;
    }
}

TEST_F(RequestTrigger, ATriggerWhoseReaderCannotStartIsReleased)
{
    // No "client" handler here: a trigger whose events are pushed (notify
    // 2 or 4) cannot be read, so it is given back before anything is stored.
    Script->RegistrationReplies = {101};
    bool result = true;
    EXPECT_EQ(Results("<trigger><type>1</type><notify>6</notify><database><collection>dips</collection>"
                      "<entity>0</entity></database></trigger>", &result),
              Failure(0, Released) + TriggerUnknownError);
    EXPECT_FALSE(result);
    EXPECT_EQ(Script->Count("release"), 1);
    EXPECT_TRUE(Script->Triggers.empty());

    // With notify 1 no reader is needed: it stays registered.
    Script->Requests.clear();
    Script->RegistrationReplies = {102};
    // The request is the same as before except for notify, so the database element alone does not
    // call for a reader.
    EXPECT_EQ(Results("<trigger><type>1</type><notify>1</notify><database><collection>dips</collection>"
                      "<entity>0</entity></database></trigger>", &result),
              Success(0, 102));
    EXPECT_TRUE(result);
    EXPECT_EQ(Script->Count("release"), 0);
}

// A "client" handler run on the caller's thread that takes a given number
// of handlees and refuses the rest.
class TLimitedHandler : public IHandler {
public:
    explicit TLimitedHandler(int room) : Room(room) {}
    ~TLimitedHandler() override
    {
        // The handler owns the handlees it has accepted and deletes them here or in
        // RemoveHandlee().
        for (IHandlee *handlee : Handlees)
            delete handlee;
    }
    void StartHandler(void *) override {}
    bool StopHandler() override { return true; }
    // Commands run at once, so their outcome is known when the call returns, and no thread needs
    // to be started or stopped.
    bool ExecuteCommand(IHandlerCommand *command) override { return command->Execute(this); }
    bool Accept(IHandlerCommand *command) override { return command->Execute(this); }
    bool AddHandlee(IHandlee *handlee) override
    {
        // A refused handlee is not stored, so it stays with the caller and this class will not
        // delete it. Room limits how many are held at a time; a removal frees a place.
        if (static_cast<int>(Handlees.size()) >= Room)
            return false;
        Handlees.push_back(handlee);
        return true;
    }
    bool RemoveHandlee(int id) override
    {
        for (auto it = Handlees.begin(); it != Handlees.end(); ++it)
            if ((*it)->GetId(-2) == id) {
                // The object is deleted before its pointer is erased, while the iterator is still
                // valid. The return right after the erase matters, since the loop must not advance
                // an invalidated iterator.
                delete *it;
                Handlees.erase(it);
                return true;
            }
        return false;
    }
    bool SetTimeoutData(IHandlee *, int) override { return false; }
    bool SelectHandlee(IHandleeSelectionArbiter *) override { return false; }

    int Room;
    std::vector<IHandlee *> Handlees;
};

TEST_F(RequestTrigger, AReaderRefusedAfterTheStoreLeavesNoRowAndNoReader)
{
    // The name and version match the measurement element of the document below, so that the run
    // has a measurement to store its triggers under.
    ASSERT_TRUE(TOutsideConnection(Directory.Path("data.db"))
                    .Run("INSERT INTO Measurement(Name, Version, TimeSync, State, StartTime) "
                         "VALUES('m', '1', 0, 'starting', 0)"));
    // With room for one, the reader of the first trigger is accepted and that of the second
    // refused. This brings about a failure late in the request, when there is already a reader to
    // undo.
    TLimitedHandler handler(1);
    TConfiguration::Instance()->RegisterHandler("client", &handler);
    // 111 and 112 go to the two triggers and 121 to the action of the first.
    Script->RegistrationReplies = {111, 112, 121};
    bool result = true;
    const std::string reply =
        Run(AsAdministrator("<measurement><name>m</name><version>1</version></measurement>"
                            "<command type='request_trigger'><trigger><type>1</type><notify>6</notify>"
                            "<database><collection>dips</collection><entity>0</entity></database>"
                            "<action><capability><type>3</type><database><collection>wave</collection>"
                            "<entity>0</entity></database></capability></action></trigger>"
                            "<trigger><type>1</type><notify>6</notify><database><collection>dips</collection>"
                            "<entity>1</entity></database></trigger></command>"),
            &result);
    // The handler is a local object and the configuration holds only its address, so it is taken
    // out as soon as the run is over.
    TConfiguration::Instance()->RegisterHandler("client", nullptr);
    EXPECT_FALSE(result);
    // The daemon accepted both triggers, so both are listed as released, including the one whose
    // reader was refused. The text is searched for because the document holds a measurement
    // element besides the command.
    EXPECT_NE(reply.find(Failure(0, Released) + Failure(1, Released) + TriggerUnknownError), std::string::npos)
        << reply;
    // The first reader was taken and removed again; nothing stays stored.
    EXPECT_TRUE(handler.Handlees.empty());
    // The rows are counted in the database file itself, which shows that the undo reached the
    // storage and not just the reply. The Capability table covers the action, which had a database
    // element of its own.
    EXPECT_EQ(QueryOne(Directory.Path("data.db"), "SELECT COUNT(*) FROM Trigger"), "0");
    EXPECT_EQ(QueryOne(Directory.Path("data.db"), "SELECT COUNT(*) FROM Capability"), "0");
    EXPECT_TRUE(Script->Triggers.empty());
    EXPECT_TRUE(Script->Capabilities.empty());
}

}  // namespace
