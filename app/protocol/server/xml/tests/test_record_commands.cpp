// The record list, record data and trigger record data commands over a
// data database the test fills by SQL: the exact reply lines, positions
// that refuse a request, and the binary records read back by the
// independent reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "TProtocolFixture.h"
#include "TTestDirectory.h"
#include "configuration/TConfiguration.h"
#include "core/TSpooledBytes.h"
#include "core/TStringResponse.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "protocol/server/xml/commands/TGetCapabilityRecordData.h"

namespace {

// The opening that every full reply in these tests shares. The test that runs a command without a
// command set does not use it, because there nothing writes the user block.
const std::string RecordHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string RecordTrailer = "</command_set_result>";
const std::string RecordStopped =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

// Renders one command block. The test without a command set compares with this block alone; the
// others put the header and trailer around it.
std::string RecordCommand(const std::string &type, const std::string &body)
{
    return "  <command type='" + type + "'>\n    <result>\n" + body + "    </result>\n  </command>\n";
}

// The complete reply to a refused request. The result holds the failure and nothing else, so
// comparing with it also proves that no measurement or collection element was written before the
// refusal.
std::string RecordFailed(const std::string &type, int code, const std::string &text)
{
    return RecordHeader +
           RecordCommand(type, "      <failure id='" + std::to_string(code) + "'>" + text + "</failure>\n") +
           RecordStopped + RecordTrailer;
}

// A run "g<1" of version "1" with capabilities U (entities 0 and 1) and H
// (entity 1), a run "other" with the same collections, and a trigger on
// "dips" entity 5.
class RecordCommands : public TProtocolFixture {
protected:
    RecordCommands()
    {
        // A local connection, closed when the constructor ends, so the rows are in the file before
        // a test sends its first command.
        TFastSQLiteDatabase data(Directory.Path("data.db"));
        TTextRows rows;
        // EXPECT is used because the ASSERT macros contain a return and cannot stand in a
        // constructor. Many of these inserts name no columns and so depend on the order of the
        // table's columns. Index 14 has a begin but no end, and index 15 belongs to the run
        // "other"; neither may show up in a reply about "g<1".
        EXPECT_TRUE(data.ExecuteQuery(
            "INSERT INTO Measurement(Id,Name,Version,TimeSync,State,StartTime) "
            "VALUES(1,'g<1','1',0,'inactive',0),(2,'other','1',0,'inactive',0);"
            "INSERT INTO Capability VALUES(1,1,0,9,0,0,0,0,0,0,0,0,0,'U',0);"
            "INSERT INTO Capability VALUES(2,1,0,9,0,1,0,0,0,0,0,0,0,'U',1);"
            "INSERT INTO Capability VALUES(3,1,0,9,0,1,0,0,0,0,0,0,0,'H',1);"
            "INSERT INTO Capability VALUES(4,2,0,9,0,0,0,0,0,0,0,0,0,'U',0);"
            "INSERT INTO Indices VALUES(10,1,100,0,109,800000000,50);"
            "INSERT INTO Indices VALUES(11,1,110,0,119,800000000,50);"
            "INSERT INTO Indices VALUES(12,2,100,0,109,800000000,50);"
            "INSERT INTO Indices VALUES(13,3,100,0,109,800000000,50);"
            "INSERT INTO Indices(Id,CapabilityId,BeginTimeSeconds,BeginTimeNanoseconds) VALUES(14,3,120,0);"
            "INSERT INTO Indices VALUES(15,4,100,0,109,800000000,50);"
            "INSERT INTO Record VALUES(1,1,0,3,0);"
            "INSERT INTO Data VALUES(1,1,1,230.5,100,0,0);"
            "INSERT INTO Data VALUES(2,1,1,229.25,100,200000000,1);"
            "INSERT INTO Data VALUES(3,2,1,11.5,100,0,0);"
            "INSERT INTO Data VALUES(4,3,1,0.125,100,0,0);"
            "INSERT INTO Trigger(Id,MeasurementId,TriggerHandle,Type,Channel,CapabilityType,Action,Flags,"
            "SubIndex_1,SubIndex_2,Collection,Entity,BeginSeconds,BeginNanoseconds,EndSeconds,EndNanoseconds) "
            "VALUES(1,1,7,1,0,1,6,0,0,0,'dips',5,0,0,0,0);"
            "INSERT INTO Event(TriggerId,TimeSeconds,TimeNanoseconds,TriggerType,Flags,DurationSeconds,"
            "DurationNanoseconds,Value,Depth,Channel) VALUES(1,100,500000000,1,3,0,110000000,13225,0,2);",
            rows));
    }

    // Sends the command as the administrator and checks the reply with xmllint before handing it
    // back, so each test here also covers well-formed output. For the binary form the returned
    // string holds the records behind the closing tag as well.
    std::string Reply(const std::string &command, bool *result = nullptr)
    {
        const std::string reply = Run(AsAdministrator(command), result);
        EXPECT_EQ(XmlLint(reply), "") << reply;
        return reply;
    }

    // The binary records after the reply, as the PC's reader prints them.
    std::string ReadBinary(const std::string &reply)
    {
        // The string is written to a file in the test's directory because the reader takes a path.
        // The records are part of the same bytes as the reply, so no separate transfer is needed.
        const std::string path = Directory.Path("reply.bin");
        WriteFile(path, reply);
        std::string output;
        // The path of the reader script is a macro set from outside this code. If the pipe cannot
        // be opened the output stays empty, and the comparison in the calling test fails instead
        // of the program.
        FILE *pipe = popen((std::string("python3 ") + PQ_BINARY_REPLY_READER + " " + path).c_str(), "r");
        char buffer[256];
        // Lines longer than the buffer arrive in several pieces and are joined again by the
        // append, so the buffer size does not limit what the reader may print.
        while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        if (pipe != nullptr)
            pclose(pipe);
        return output;
    }
};

TEST_F(RecordCommands, TheRecordListIsByteExactWithCollectionsInNameOrder)
{
    // "I" has no records: it is left out and the ids after it shift.
    const std::string reply = Reply(
        "<command type='get_capability_record_list'><measurement><name>g&lt;1</name><version>1</version>"
        "</measurement><collection><name>U</name><time><begin><seconds>100</seconds></begin></time></collection>"
        "<collection><name>I</name></collection><collection><name>H</name><entity>1</entity></collection>"
        "</command>");
    // The time block of the three records that run from 100 s to 109.8 s. The record from 110 s to
    // 119.8 s is written out in full below, as it is the only one that differs.
    const std::string record = "            <time>\n              <begin>\n"
                               "                <seconds>100</seconds>\n"
                               "                <nanoseconds>0</nanoseconds>\n              </begin>\n"
                               "              <end>\n                <seconds>109</seconds>\n"
                               "                <nanoseconds>800000000</nanoseconds>\n              </end>\n"
                               "            </time>\n";
    // The reserved element carries the Id of the Indices row: 13 for H, then 10, 11 and 12 for U.
    // An entity's id is its position in the list and its number is the stored entity, so H has id
    // 0 with number 1. Index 14, which has no end time, is missing under H.
    EXPECT_EQ(reply, RecordHeader +
                         RecordCommand("get_capability_record_list",
                                 "      <success/>\n      <measurement>\n        <name>g&lt;1</name>\n"
                                 "        <version>1</version>\n      </measurement>\n"
                                 "      <collection id='0'>\n        <name>H</name>\n"
                                 "        <entity id='0' number='1'>\n          <record id='0'>\n"
                                 "            <reserved>13</reserved>\n            <size>50</size>\n" +
                                     record +
                                     "          </record>\n        </entity>\n      </collection>\n"
                                     "      <collection id='1'>\n        <name>U</name>\n"
                                     "        <entity id='0' number='0'>\n          <record id='0'>\n"
                                     "            <reserved>10</reserved>\n            <size>50</size>\n" +
                                     record +
                                     "          </record>\n          <record id='1'>\n"
                                     "            <reserved>11</reserved>\n            <size>50</size>\n"
                                     "            <time>\n              <begin>\n"
                                     "                <seconds>110</seconds>\n"
                                     "                <nanoseconds>0</nanoseconds>\n              </begin>\n"
                                     "              <end>\n                <seconds>119</seconds>\n"
                                     "                <nanoseconds>800000000</nanoseconds>\n              </end>\n"
                                     "            </time>\n          </record>\n        </entity>\n"
                                     "        <entity id='1' number='1'>\n          <record id='0'>\n"
                                     "            <reserved>12</reserved>\n            <size>50</size>\n" +
                                     record + "          </record>\n        </entity>\n      </collection>\n") +
                         RecordTrailer);
}

TEST_F(RecordCommands, TriggerRecordsShowEntityAndChannelTogetherWithoutASuccessLine)
{
    const std::string reply = Reply(
        "<command type='get_trigger_record_data'><measurement><name>g&lt;1</name><version>1</version>"
        "</measurement><collection><name>dips</name><time><begin><seconds>100</seconds>"
        "<nanoseconds>500000000</nanoseconds></begin></time></collection></command>");
    // The number packs the channel above the lower sixteen bits: channel 2 and entity 5 give 2 *
    // 65536 + 5 = 131077. The end is the begin plus the stored duration: 100.5 s and 0.11 s give
    // 100 s and 610000000 ns, still within the same second.
    EXPECT_EQ(reply, RecordHeader +
                         RecordCommand("get_trigger_record_data",
                                 "      <measurement>\n        <name>g&lt;1</name>\n"
                                 "        <version>1</version>\n      </measurement>\n"
                                 "      <collection id='0'>\n        <name>dips</name>\n"
                                 "        <entity id='0'>\n          <number>131077</number>\n"
                                 "          <value>13225</value>\n          <flags>3</flags>\n"
                                 "          <time>\n            <begin>\n"
                                 "              <seconds>100</seconds>\n"
                                 "              <nanoseconds>500000000</nanoseconds>\n            </begin>\n"
                                 "            <end>\n              <seconds>100</seconds>\n"
                                 "              <nanoseconds>610000000</nanoseconds>\n            </end>\n"
                                 "          </time>\n        </entity>\n      </collection>\n") +
                         RecordTrailer);
}

TEST_F(RecordCommands, RequestsWithUnusablePositionsFailWithCodeOneBeforeAnythingIsWritten)
{
    // 257 collections are one more than 256. The entities below use the same count, so both lists
    // are tested just past that size.
    std::string many;
    for (int i = 0; i < 257; ++i)
        many += "<collection><name>U</name></collection>";
    std::string manyEntities = "<collection><name>U</name>";
    for (int i = 0; i < 257; ++i)
        manyEntities += "<entity>1</entity>";
    manyEntities += "</collection>";
    // The common start of the record data cases. The reply type is a valid one, so each of those
    // requests is refused for its collections or fields and not for its type.
    const std::string data = "<reply_type>binary_xml</reply_type><measurement><name>g</name></measurement>";
    // The record data command wants an id on each collection, entity and field. The cases leave
    // the id out at each of these levels, or give -1, 256, 999 or a text that is no number. The
    // list and trigger commands are refused here for the number of elements or for having no
    // collection.
    const struct {
        const char *type;
        std::string body;
    } cases[] = {
        {"get_trigger_record_data", "<measurement><name>g</name></measurement>"},
        {"get_trigger_record_data", many},
        {"get_capability_record_list", many},
        {"get_capability_record_list", manyEntities},
        {"get_capability_record_data", data},
        {"get_capability_record_data", data + "<collection><name>U</name></collection>"},
        {"get_capability_record_data", data + "<collection id='-1'><name>U</name></collection>"},
        {"get_capability_record_data", data + "<collection id='256'><name>U</name></collection>"},
        {"get_capability_record_data", data + "<collection id='x'/>"},
        {"get_capability_record_data", data + "<collection id='0'><name>U</name><entity>1</entity></collection>"},
        {"get_capability_record_data",
         data + "<collection id='0'><name>U</name><entity id='999'>1</entity></collection>"},
        {"get_capability_record_data",
         data + "<format_spec><field>Value</field></format_spec><collection id='0'><name>U</name></collection>"},
    };
    for (const auto &item : cases) {
        bool result = true;
        const std::string reply =
            Reply(std::string("<command type='") + item.type + "'>" + item.body + "</command>", &result);
        EXPECT_FALSE(result);
        // The message is cut to 200 characters because the body with 257 collections is about ten
        // thousand characters long.
        EXPECT_EQ(reply, RecordFailed(item.type, 1, "UNKNOWN_ERROR")) << item.body.substr(0, 200);
    }
}

TEST_F(RecordCommands, TheBinaryFormCarriesTheRecordsAfterTheReplyAndTheXmlFormTheSameValues)
{
    // The ids, not the order in the text, decide the positions. Field 0 is Entity and field 1 is
    // Value although Value comes first, and collection 0 is U although H comes first. The opening
    // command tag is missing here because each call below adds it with its own reply type.
    const std::string request =
        "<measurement><name>g&lt;1</name><version>1</version></measurement>"
        "<format_spec><field id='1'>Value</field><field id='0'>Entity</field></format_spec>"
        "<time><begin><seconds>100</seconds></begin></time>"
        "<collection id='1'><name>H</name></collection>"
        "<collection id='0'><name>U</name><entity id='0'>0</entity></collection></command>";
    bool result = false;
    std::string reply =
        Reply("<command type='get_capability_record_data'><reply_type>binary_xml</reply_type>" + request, &result);
    EXPECT_TRUE(result);
    // The request has a begin but no end. The missing end is filled with the largest signed 32-bit
    // number of seconds, 2147483647, and 999999999 ns, so the window stays open upwards.
    EXPECT_NE(reply.find("      <collection id='1'>\n        <name>H</name>\n        <begin>\n"
                         "          <seconds>100</seconds>\n          <nanoseconds>0</nanoseconds>\n"
                         "        </begin>\n        <end>\n          <seconds>2147483647</seconds>\n"
                         "          <nanoseconds>999999999</nanoseconds>\n        </end>\n"),
              std::string::npos)
        << reply;
    // Each line is entity, value, seconds, nanoseconds and status, and each collection closes with
    // end. U comes first because its id is 0. It is limited to entity 0, so the 11.5 of entity 1
    // is absent; H names no entity and delivers its entity 1. The values are exact in binary
    // floating point, so their printed form does not depend on rounding.
    EXPECT_EQ(ReadBinary(reply), "0 230.5 100 0 0\n0 229.25 100 200000000 1\nend\n1 0.125 100 0 0\nend\n");
    reply = Reply("<command type='get_capability_record_data'><reply_type>xml</reply_type>" + request, &result);
    EXPECT_TRUE(result);
    // In the xml form each column is one element with a blank after every value, the last
    // included. The positions belong together: the second value, 229.25, goes with 100 s,
    // 200000000 ns and status 1.
    EXPECT_NE(reply.find("<number>0</number>\n            <value>230.5 229.25 </value>\n"
                         "            <seconds>100 100 </seconds>\n"
                         "            <nanoseconds>0 200000000 </nanoseconds>\n"
                         "            <status>0 1 </status>\n"),
              std::string::npos)
        << reply;
    EXPECT_NE(reply.find("<number>1</number>\n            <value>0.125 </value>"), std::string::npos) << reply;
    // The reply has to end with the trailer itself, so the comparison takes as many characters
    // from its end as the trailer has.
    EXPECT_EQ(reply.substr(reply.size() - RecordTrailer.size()), RecordTrailer)
        << "the xml form sends no bytes after it";
}

TEST_F(RecordCommands, OnlyTheExactReplyTypesAreAccepted)
{
    // The match is exact in case and length: neither "XML" nor the shortened "binary" passes, and
    // an empty element is not taken as a default. The collection in the request is a usable one,
    // so the type alone causes the failure.
    for (const char *type : {"XML", "Binary_xml", "", "binary"}) {
        bool result = true;
        const std::string reply =
            Reply(std::string("<command type='get_capability_record_data'><reply_type>") + type +
                      "</reply_type><collection id='0'><name>U</name></collection></command>",
                  &result);
        EXPECT_FALSE(result);
        EXPECT_EQ(reply,
                  RecordFailed("get_capability_record_data", 46, "INVALID_RESPONSE_TYPE_TO_GET_REQUEST_DATA_COMMAND"));
    }
}

// A context as the command set of a measurement start is: a response, no
// channel for bytes after the reply.
class TContextWithoutBinaryData : public IExecutionContext {
public:
    // Only borrows the response. The test declares the response before the context, so it is
    // destroyed after it.
    explicit TContextWithoutBinaryData(IResponse *response) : Response(response) {}
    const char *GetUser() override { return "chief"; }
    const char *GetSecret() override { return "Chief-Secret"; }
    const char *GetMeasurementName() override { return ""; }
    const char *GetMeasurementVersion() override { return ""; }
    // The null return is what this class exists for: it tells the command that there is nowhere to
    // put bytes after the reply.
    TSpooledBytes *GetBinaryDataObject() override { return nullptr; }
    IResponse *GetResponseInterface() override { return Response; }
    // Leaves the caller's window as it was, so a command sees no time window from this context.
    void GetTimeWindow(TTimeWindowData &) override {}
    void SetTimeWindow(const TTimeWindowData &) override {}
    const char *GetPeerAddress() override { return ""; }
    bool IsUserTrusted() override { return false; }

private:
    IResponse *Response;
};

TEST_F(RecordCommands, WithoutAChannelForBinaryDataTheCommandFailsWith46AndWritesNoData)
{
    for (const char *type : {"binary_xml", "xml"}) {
        // Filled in by NewInstance, which hands back the command as its return value and the
        // consumer for its parse events through this reference. Only the command is owned and
        // deleted here.
        ISaxParserConsumer *consumer = nullptr;
        std::unique_ptr<ICommand> command(TGetCapabilityRecordData::NewInstance(consumer));
        // Attributes are passed as an array of names and values in turn, closed by a null pointer.
        // An element without attributes therefore needs an array with just the null, not a null
        // array.
        const char *none[] = {nullptr};
        const char *first[] = {"id", "0", nullptr};
        // From here the calls replay what a parser would report for a reply_type element and a
        // collection with id 0 and name U. Texts come with an explicit length, and every start has
        // its matching end in nested order.
        consumer->StartElement(nullptr, nullptr, "reply_type", none);
        consumer->CharacterData(nullptr, nullptr, type, static_cast<int>(std::strlen(type)));
        consumer->EndElement(nullptr, nullptr, "reply_type");
        consumer->StartElement(nullptr, nullptr, "collection", first);
        consumer->StartElement(nullptr, nullptr, "name", none);
        consumer->CharacterData(nullptr, nullptr, "U", 1);
        consumer->EndElement(nullptr, nullptr, "name");
        consumer->EndElement(nullptr, nullptr, "collection");
        std::string reply;
        TStringResponse response(&reply);
        TContextWithoutBinaryData context(&response);
        // Executed only after the last parse event, when the request is complete. The xml form
        // fails here as well, although it sends no bytes after the reply.
        EXPECT_FALSE(command->Execute(&context));
        // The command runs on its own, without a command set around it, so the expected text has
        // no user block, no stop line and no trailer.
        EXPECT_EQ(reply, RecordCommand("get_capability_record_data",
                                 "      <failure id='46'>INVALID_RESPONSE_TYPE_TO_GET_REQUEST_DATA_COMMAND</failure>\n"));
    }
}

}  // namespace

namespace {

// The same refusal as in the test before, but reached through a whole command set, so the reply
// has the header, the stop line and the trailer too.
TEST_F(RecordCommands, ASetRunForAVouchedUserHasNoBinaryChannel)
{
    // As a measurement start runs its stored commands.
    bool result = true;
    // The request has no user element; the user is passed as the last argument instead of being
    // logged in by the text. The header still names chief, and the otherwise valid request is
    // refused with 46 because of its binary reply type.
    const std::string reply =
        Run("<command_set><command type='get_capability_record_data'><reply_type>binary_xml</reply_type>"
            "<measurement><name>g&lt;1</name><version>1</version></measurement>"
            "<collection id='0'><name>U</name></collection></command></command_set>",
            &result, "", Administrator);
    EXPECT_FALSE(result);
    EXPECT_EQ(reply,
              RecordFailed("get_capability_record_data", 46, "INVALID_RESPONSE_TYPE_TO_GET_REQUEST_DATA_COMMAND"));
}

}  // namespace
