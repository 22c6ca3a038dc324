// The measurement commands through the XML protocol with the real manager
// over temporary databases: each request of the table in turn, and its
// whole reply.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TManagerFixture.h"
#include "core/TStringResponse.h"
#include "protocol/server/xml/IDataProtocol.h"
#include "protocol/server/xml/TXmlDataProtocolFactory.h"

namespace {

// An expected whole reply is put together as Header, the parts of the command and Trailer; the
// comparison is exact, so the indentation and newlines in these helpers count.
const std::string Header = "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string Trailer = "</command_set_result>";
// Follows the failed command even when it was the only one in the set.
const std::string Stopped = "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

// The body has to bring its own six-space indentation and closing newline.
std::string Command(const std::string &type, const std::string &body)
{
    return "  <command type='" + type + "'>\n    <result>\n" + body + "    </result>\n  </command>\n";
}

// Used for requests that fail before any measurement element is written; the reply then holds just
// the failure, followed by Stopped.
std::string Failed(const std::string &type, int code, const std::string &text)
{
    return Command(type, "      <failure id='" + std::to_string(code) + "'>" + text + "</failure>\n") + Stopped;
}

// The name is stored as m<& and must come back escaped. Among the requests below only
// set_measurement echoes a description, hence the flag.
std::string Named(const std::string &version, bool description = false)
{
    return "      <success/>\n      <measurement>\n        <name>m&lt;&amp;</name>\n        <version>" + version +
           "</version>\n" + (description ? "        <description>d &amp; e</description>\n" : "") +
           "      </measurement>\n";
}

// The id is the position in the reply, counted from 0, not the version: version 1 has id 0 and
// version 2 has id 1.
std::string Entry(int id, const std::string &version, const std::string &cdata)
{
    return "      <success/>\n      <measurement id='" + std::to_string(id) +
           "'>\n        <name>m&lt;&amp;</name>\n        <version>" + version +
           "</version>\n        <description>d &amp; e</description>\n        <data>\n" + cdata +
           "\n        </data>\n      </measurement>\n";
}

class MeasurementCommandsWithTheManager : public TManagerFixture {
protected:
    // No daemon socket is passed, so these tests exercise the protocol, the manager and the
    // databases without a daemon process.
    void SetUp() override { Configure(); }

    // Sends the commands as one set under the administrator's name. Protocol and response are
    // built anew for each call, so a later request sees only what the manager and its databases
    // kept.
    std::string Run(const std::string &commands)
    {
        TXmlDataProtocolFactory factory;
        std::unique_ptr<IDataProtocol> protocol(factory.CreateDataProtocol());
        std::string reply;
        // The response gets the address of reply, which therefore has to be declared first and
        // outlive it.
        TStringResponse response(&reply);
        protocol->Process(std::string("<command_set><user><name>") + Administrator + "</name><secret>" +
                              AdministratorSecret + "</secret></user>" + commands + "</command_set>",
                          &response);
        return reply;
    }
};

TEST_F(MeasurementCommandsWithTheManager, EachRequestOfTheTableGetsItsWholeReply)
{
    // A name with markup, data over two lines with "]]>" sent in two CDATA
    // sections; versions 2 and 3 hold a plain command. The time sync text
    // of a run is its stored column.
    const std::string name = "<measurement><name>m&lt;&amp;</name>";
    const std::string first = "<command type='get_time'/>\nx]]>y";
    // Sent twice: the first time it makes version 2, the second time version 3.
    const std::string change = "<command type='change_measurement'>" + name +
                               "<data><![CDATA[<command type='get_time'/>]]></data></measurement></command>";
    // The rows build on one another and must keep their order. Versions 1 and 2 are made before
    // the list shows "1 2"; version 3 follows and is taken away by the removal of the last.
    // Setting the name again then fails because it still exists, until the final row removes all
    // versions. In the data, "]]>" would end a CDATA section, so it is split after "]]" and its
    // ">" opens the next section.
    const struct {
        std::string request;
        std::string reply;
    } table[] = {
        {"<command type='set_measurement'>" + name + "<description>d &amp; e</description>"
         "<data><![CDATA[<command type='get_time'/>\nx]]]]><![CDATA[>y]]></data></measurement></command>",
         Command("set_measurement", Named("1", true))},
        {change, Command("change_measurement", Named("2"))},
        {"<command type='get_measurement'>" + name + "<version>all</version></measurement></command>",
         Command("get_measurement",
                 Entry(0, "1", "<![CDATA[\n<command type='get_time'/>\nx]]]]><![CDATA[>y\n]]>") +
                     Entry(1, "2", "<![CDATA[\n<command type='get_time'/>\n]]>"))},
        {"<command type='get_measurement_list'/>",
         Command("get_measurement_list",
                 "      <success/>\n      <active>\n        <measurement id='0'>\n          <name>run&lt;1</name>\n"
                 "          <version>4</version>\n          <time_sync>1</time_sync>\n"
                 "          <description>on &amp; on</description>\n        </measurement>\n      </active>\n"
                 "      <measurement id='0'>\n        <name>m&lt;&amp;</name>\n"
                 "        <description>d &amp; e</description>\n        <versions>1 2</versions>\n"
                 "      </measurement>\n")},
        {change, Command("change_measurement", Named("3"))},
        {"<command type='get_measurement'>" + name + "</measurement></command>",
         Failed("get_measurement", 3, "UNABLE_TO_GET_DATA_FROM_MEASUREMENT_DATABASE")},
        {"<command type='remove_measurement'>" + name + "<version>last</version></measurement></command>",
         Command("remove_measurement", Named("3"))},
        {"<command type='change_measurement'><measurement><name>unknown</name><data>x</data></measurement></command>",
         Failed("change_measurement", 7, "UNABLE_TO_CHANGE_MEASUREMENT_WITHOUT_PREVIOUS_SET_MEASUREMENT")},
        {"<command type='set_measurement'>" + name + "<data>x</data></measurement></command>",
         Failed("set_measurement", 2, "UNABLE_TO_ADD_DATA_TO_MEASUREMENT_DATABASE")},
        {"<command type='remove_measurement'>" + name + "<version>all</version></measurement></command>",
         Command("remove_measurement", Named("all"))},
    };
    // Written straight into the table, so the list has an active run without a start. The raw <
    // and & in its name and description must appear escaped in the reply.
    ASSERT_EQ(Sql("INSERT INTO Measurement(Name, Version, TimeSync, State, StartTime, Description, User) "
                  "VALUES('run<1', '4', 1, 'active', 0, 'on & on', 'chief')"),
              "");
    // A mismatch does not end the loop; later rows still run, and the request is printed to tell
    // which one differed.
    for (const auto &row : table)
        EXPECT_EQ(Run(row.request), Header + row.reply + Trailer) << row.request;
}

TEST_F(MeasurementCommandsWithTheManager, AStartRefusedForDiskSpaceStillShowsTheMeasurementElement)
{
    Define("grid", "<command type='get_time'/>");
    // One below the sum of both limits. A check against Quota alone would let this start through,
    // so the refusal shows that Hysteresis counts too.
    SetFreeSpace(Quota + Hysteresis - 1);
    // The version comes back as "last", just as requested, and the failure stands after the
    // measurement element, with no success element.
    EXPECT_EQ(Run("<command type='start_measurement'><measurement><name>grid</name><version>last</version>"
                  "</measurement></command>"),
              Header +
                  Command("start_measurement",
                          "      <measurement>\n        <name>grid</name>\n        <version>last</version>\n"
                          "        <description></description>\n        <extra>\n\n        </extra>\n"
                          "      </measurement>\n      <failure id='52'>NOT_ENOUGH_DISK_SPACE</failure>\n") +
                  Stopped + Trailer);
    // The refusal comes before a run is recorded, so no row is left behind.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Measurement WHERE Name='grid'"), "0");
}

TEST_F(MeasurementCommandsWithTheManager, ACapitalYesStartsWithoutTimeSynchronisation)
{
    Define("grid", "<command type='get_time'/>");
    const std::string reply = Run("<command type='start_measurement'><measurement><name>grid</name>"
                                  "<version>1</version></measurement><time_sync>Yes</time_sync></command>");
    // Here the success element follows the measurement element, while in the stop reply below it
    // comes first.
    EXPECT_NE(reply.find("</extra>\n      </measurement>\n      <success/>\n"), std::string::npos) << reply;
    // Both columns are joined into one text: "Yes" with a capital is stored as time sync 0, and
    // the run is active all the same.
    EXPECT_EQ(Sql("SELECT TimeSync || ' ' || State FROM Measurement WHERE Name='grid'"), "0 active");
    // The stop resolves "last" to the running version 1 and returns the stored description.
    EXPECT_NE(Run("<command type='stop_measurement'><measurement><name>grid</name><version>last</version>"
                  "</measurement></command>")
                  .find("      <success/>\n      <measurement>\n        <name>grid</name>\n"
                        "        <version>1</version>\n        <description>test definition</description>\n"),
              std::string::npos);
    EXPECT_EQ(Sql("SELECT State FROM Measurement WHERE Name='grid'"), "inactive");
}

}  // namespace
