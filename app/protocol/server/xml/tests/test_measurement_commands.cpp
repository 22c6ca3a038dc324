// The definition, start and stop commands against a manager that answers
// as the test says: the exact reply lines, the escaping of every echoed
// text, and what reaches the manager.
#include <gtest/gtest.h>

#include "TFakeMeasurement.h"
#include "TProtocolFixture.h"
#include "configuration/TConfiguration.h"

namespace {

// The part of the reply before the first command. Each test joins it with the command block and
// the trailer and compares the whole text, so an extra or missing line anywhere is noticed.
const std::string MeasurementHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string MeasurementTrailer = "</command_set_result>";
// Expected after the command block when a command failed, and before the trailer. Replies to
// successful commands go straight from the block to the trailer.
const std::string MeasurementStopped =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

// The body has to bring its own six spaces of indentation and a final line break, since nothing is
// added between it and the closing result tag.
std::string MeasurementCommand(const std::string &type, const std::string &body)
{
    return "  <command type='" + type + "'>\n    <result>\n" + body + "    </result>\n  </command>\n";
}

// Builds an entry as the manager would return it, with plain unescaped texts. Escaping is the
// commands' work, so a name such as a<b goes in raw and is expected as a&lt;b in the reply.
TMeasurementData Definition(const std::string &name, const std::string &version, const std::string &description,
                            const std::string &data)
{
    TMeasurementData entry;
    entry.Name = name;
    entry.Version = version;
    entry.Description = description;
    entry.SettingsData = data;
    return entry;
}

class MeasurementCommands : public TProtocolFixture {
protected:
    // The configuration gets the address of a member of this fixture. Members are constructed
    // before the constructor body runs, so the pointer is valid from the start.
    MeasurementCommands() { TConfiguration::Instance()->SetMeasurement(&Manager); }
    // The configuration outlives the fixture, so the pointer is taken back here. The destructor
    // body runs before the members are destroyed, which means the configuration never points to a
    // manager that is gone.
    ~MeasurementCommands() override { TConfiguration::Instance()->SetMeasurement(nullptr); }

    // The whole reply to one command of the administrator; xmllint must
    // accept it.
    std::string Reply(const std::string &command, bool *result = nullptr)
    {
        // Being well formed is checked separately from the exact text, so tests that only search
        // for a fragment still notice a broken tag or an unescaped character elsewhere. The result
        // pointer may be left out when a test looks at the reply alone.
        const std::string reply = Run(AsAdministrator(command), result);
        EXPECT_EQ(XmlLint(reply), "") << reply;
        return reply;
    }

    TFakeMeasurement Manager;
};

TEST_F(MeasurementCommands, SetReportsTheVersionItsOwnStoreCreatedAndEscapesWhatItEchoes)
{
    // NextVersion is what the manager reports for this store, while Found is what a lookup would
    // return. They differ, 1 against 9, so a command that looked up the newest version after
    // storing would show 9 and fail the test.
    Manager.NextVersion = "1";
    // Another writer's newer version must not show in the reply.
    Manager.Found = {Definition("x", "9", "", "")};
    bool result = false;
    // A CDATA section cannot contain its own end mark, so the mark is split over two sections: the
    // first ends in ]] and the second holds only >. With the plain text tail behind them the
    // parser delivers several pieces, which have to be joined to one text.
    const std::string reply =
        Reply("<command type='set_measurement'><description>first</description><measurement>"
              "<name>a&lt;b&amp;c</name><description>d&lt;&gt;</description>"
              "<data><![CDATA[<command type='x'>\n]]]]><![CDATA[>]]>tail</data></measurement></command>",
              &result);
    EXPECT_TRUE(result);
    // The reply echoes name, version and description but not the settings data. The description is
    // the one inside the measurement element, not "first" from the level above it.
    EXPECT_EQ(reply, MeasurementHeader +
                         MeasurementCommand("set_measurement", "      <success/>\n      <measurement>\n"
                                                    "        <name>a&lt;b&amp;c</name>\n"
                                                    "        <version>1</version>\n"
                                                    "        <description>d&lt;&gt;</description>\n"
                                                    "      </measurement>\n") +
                         MeasurementTrailer);
    // Stops the test if nothing was stored, since indexing an empty vector below would be
    // undefined.
    ASSERT_EQ(Manager.Added.size(), 1u);
    EXPECT_EQ(Manager.Added[0].Name, "a<b&c");
    EXPECT_EQ(Manager.Added[0].Description, "d<>") << "the later description element wins";
    EXPECT_EQ(Manager.Added[0].SettingsData, "<command type='x'>\n]]>tail") << "every piece of the data is kept";
}

TEST_F(MeasurementCommands, ChangeReportsItsOwnVersionAndFailuresCarryTheManagersCode)
{
    // Same arrangement as for the set command: the change itself yields version 3 while a lookup
    // would find 4, and the reply must show 3. The request has no description, and the reply has
    // no description line either.
    Manager.NextVersion = "3";
    Manager.Found = {Definition("grid", "4", "", "")};
    std::string reply = Reply("<command type='change_measurement'><measurement><name>grid</name>"
                              "<data>new</data></measurement></command>");
    EXPECT_EQ(reply, MeasurementHeader +
                         MeasurementCommand("change_measurement", "      <success/>\n      <measurement>\n"
                                                       "        <name>grid</name>\n"
                                                       "        <version>3</version>\n"
                                                       "      </measurement>\n") +
                         MeasurementTrailer);
    // Each row pairs a command with the code and text the fake manager will report. Both must come
    // out unchanged, as in <failure id='7'> followed by the text, with no measurement element
    // beside them.
    const struct {
        const char *type;
        int code;
        const char *text;
    } failures[] = {
        {"change_measurement", 7, "UNABLE_TO_CHANGE_MEASUREMENT_WITHOUT_PREVIOUS_SET_MEASUREMENT"},
        {"set_measurement", 2, "UNABLE_TO_ADD_DATA_TO_MEASUREMENT_DATABASE"},
        {"get_measurement_list", 4, "UNABLE_TO_GET_LIST_OF_MEASUREMENTS"},
    };
    for (const auto &failure : failures) {
        Manager.FailWith(failure.code, failure.text);
        // Starts as true so that the expectation below proves the command cleared it, and is
        // declared inside the loop so that each round begins afresh.
        bool result = true;
        reply = Reply(std::string("<command type='") + failure.type +
                          "'><measurement><name>grid</name><data>d</data></measurement></command>",
                      &result);
        EXPECT_FALSE(result);
        EXPECT_EQ(reply, MeasurementHeader +
                             MeasurementCommand(failure.type, "      <failure id='" + std::to_string(failure.code) +
                                                                  "'>" + failure.text + "</failure>\n") +
                             MeasurementStopped + MeasurementTrailer);
    }
}

TEST_F(MeasurementCommands, GetWritesEachVersionWithItsOwnSuccessAndTheDataWholeInCdata)
{
    // The second entry's data contains the CDATA end mark. Written unchanged it would close the
    // section early, so the writer ends the section after ]] and opens a new one for the >: x]]>y
    // becomes x]]]]><![CDATA[>y, which a parser joins back to the original.
    Manager.Found = {Definition("a<b", "1", "one", "<command/>\nline"), Definition("a<b", "2", "", "x]]>y")};
    const std::string reply = Reply("<command type='get_measurement'><measurement><name>a&lt;b</name>"
                                    "<version>all</version></measurement></command>");
    // Every version has its own success line and a running id, 0 and 1 here. The data stands
    // between a line break after the section's opening and one before its end, so a reader gets
    // these two extra line breaks around the stored text.
    EXPECT_EQ(reply, MeasurementHeader +
                         MeasurementCommand("get_measurement",
                                 "      <success/>\n      <measurement id='0'>\n        <name>a&lt;b</name>\n"
                                 "        <version>1</version>\n        <description>one</description>\n"
                                 "        <data>\n<![CDATA[\n<command/>\nline\n]]>\n        </data>\n"
                                 "      </measurement>\n"
                                 "      <success/>\n      <measurement id='1'>\n        <name>a&lt;b</name>\n"
                                 "        <version>2</version>\n        <description></description>\n"
                                 "        <data>\n<![CDATA[\nx]]]]><![CDATA[>y\n]]>\n        </data>\n"
                                 "      </measurement>\n") +
                         MeasurementTrailer);
    // The manager receives the name with its entities resolved, and the word all as it stands. It
    // is asked once, and both versions come from that single answer.
    ASSERT_EQ(Manager.Asked.size(), 1u);
    EXPECT_EQ(Manager.Asked[0].Name, "a<b");
    EXPECT_EQ(Manager.Asked[0].Version, "all");
}

TEST_F(MeasurementCommands, GetWithoutAnythingFoundFailsWithTheManagersCode)
{
    // Found stays empty here, and the code and text are set directly. An empty result is what
    // makes the command fail, and the manager's own code then goes into the reply.
    Manager.ErrorCode = 3;
    Manager.ErrorText = "UNABLE_TO_GET_DATA_FROM_MEASUREMENT_DATABASE";
    const std::string reply = Reply("<command type='get_measurement'><measurement><name>grid</name>"
                                    "</measurement></command>");
    EXPECT_NE(reply.find("      <failure id='3'>UNABLE_TO_GET_DATA_FROM_MEASUREMENT_DATABASE</failure>\n"),
              std::string::npos)
        << reply;
    // A request without a version element reaches the manager as an empty version; the command
    // does not put a default in its place. Using at makes a missing call an exception instead of
    // undefined behaviour.
    EXPECT_EQ(Manager.Asked.at(0).Version, "");
}

TEST_F(MeasurementCommands, TheListShowsTheRunsByStateThenEachNameWithItsVersions)
{
    // A run is given as name, version, time synchronisation, description and user. The user,
    // chief, is not shown anywhere in the run's part of the reply.
    Manager.Runs[IMeasurement::ACTIVE] = {{"grid", "2", "true", "main & feed", "chief"}};
    Manager.Runs[IMeasurement::STARTING] = {{"b", "1", "false", "", "chief"}};
    // Entries with the same name are folded into one element. The two entries for a become
    // versions "1 2", and the description is that of the first entry, so "second" does not appear.
    Manager.Found = {Definition("a", "1", "first <a>", ""), Definition("a", "2", "second", ""),
                     Definition("b", "1", "", "")};
    const std::string reply = Reply("<command type='get_measurement_list'/>");
    // The ids count separately in each part: the active run, the starting run and the first stored
    // name all have id 0. Only the list of names goes on to 1, for b.
    EXPECT_EQ(reply, MeasurementHeader +
                         MeasurementCommand("get_measurement_list",
                                 "      <success/>\n"
                                 "      <active>\n        <measurement id='0'>\n          <name>grid</name>\n"
                                 "          <version>2</version>\n          <time_sync>true</time_sync>\n"
                                 "          <description>main &amp; feed</description>\n"
                                 "        </measurement>\n      </active>\n"
                                 "      <starting>\n        <measurement id='0'>\n          <name>b</name>\n"
                                 "          <version>1</version>\n          <time_sync>false</time_sync>\n"
                                 "          <description></description>\n"
                                 "        </measurement>\n      </starting>\n"
                                 "      <measurement id='0'>\n        <name>a</name>\n"
                                 "        <description>first &lt;a&gt;</description>\n"
                                 "        <versions>1 2</versions>\n      </measurement>\n"
                                 "      <measurement id='1'>\n        <name>b</name>\n"
                                 "        <description></description>\n"
                                 "        <versions>1</versions>\n      </measurement>\n") +
                         MeasurementTrailer);
}

TEST_F(MeasurementCommands, RemoveReportsTheResolvedNumberOrTheWordAll)
{
    // The word last is resolved before the removal: Found holds version 3, so the manager is told
    // to remove "3" and the reply shows the same number. A client can therefore tell which version
    // went.
    Manager.Found = {Definition("grid", "3", "", "")};
    std::string reply = Reply("<command type='remove_measurement'><measurement><name>grid</name>"
                              "<version>last</version></measurement></command>");
    EXPECT_NE(reply.find("        <name>grid</name>\n        <version>3</version>\n"), std::string::npos) << reply;
    EXPECT_EQ(Manager.Removed.at(0).Version, "3");
    // With two versions found, all is not turned into numbers. The manager gets a single removal
    // with the word itself, and the reply repeats it.
    Manager.Found = {Definition("grid", "1", "", ""), Definition("grid", "2", "", "")};
    reply = Reply("<command type='remove_measurement'><measurement><name>grid</name>"
                  "<version>all</version></measurement></command>");
    EXPECT_EQ(reply, MeasurementHeader +
                         MeasurementCommand("remove_measurement", "      <success/>\n      <measurement>\n"
                                                       "        <name>grid</name>\n"
                                                       "        <version>all</version>\n"
                                                       "      </measurement>\n") +
                         MeasurementTrailer);
    // Removed keeps growing over the test, so index 1 is the second command. Index 0 is still the
    // removal of version 3 above.
    EXPECT_EQ(Manager.Removed.at(1).Version, "all");
}

TEST_F(MeasurementCommands, StartCarriesTheInnerReplyInExtraAndFailsAfterIt)
{
    // This text is itself markup. It has to appear in the extra element exactly as given, without
    // escaping, and it must be well formed because the whole reply is run through xmllint.
    Manager.StartOutput = "<inner_set>\n  <inner/>\n</inner_set>";
    std::string reply = Reply("<command type='start_measurement'><measurement><name>g&amp;1</name>"
                              "<version>last</version></measurement><time_sync>yes</time_sync></command>");
    // The beginning shared by both replies. It ends right after the opening extra tag, so whatever
    // the started commands wrote follows at once. Unlike the stop command, start shows the word
    // last as it was sent.
    const std::string measurement = "      <measurement>\n        <name>g&amp;1</name>\n"
                                    "        <version>last</version>\n        <description></description>\n"
                                    "        <extra>\n";
    // The success line comes after the measurement element, not before it as in the other
    // commands. The outcome is known only when the inner reply has already been written into
    // extra.
    EXPECT_EQ(reply, MeasurementHeader +
                         MeasurementCommand("start_measurement", measurement + Manager.StartOutput +
                                                          "\n        </extra>\n      </measurement>\n"
                                                          "      <success/>\n") +
                         MeasurementTrailer);
    EXPECT_TRUE(Manager.Started.at(0).Flag);
    // Cleared only after the comparison above, which still reads it. The failing start then has an
    // extra element holding nothing but a line break, followed by the failure, since the opening
    // part is written in either case.
    Manager.StartOutput.clear();
    Manager.FailWith(52, "NOT_ENOUGH_DISK_SPACE");
    reply = Reply("<command type='start_measurement'><measurement><name>g&amp;1</name>"
                  "<version>last</version></measurement></command>");
    EXPECT_EQ(reply, MeasurementHeader +
                         MeasurementCommand("start_measurement", measurement +
                                                          "\n        </extra>\n      </measurement>\n"
                                                          "      <failure id='52'>NOT_ENOUGH_DISK_SPACE</failure>\n") +
                         MeasurementStopped + MeasurementTrailer);
}

TEST_F(MeasurementCommands, OnlyTheExactWordYesAsksForTimeSynchronisation)
{
    // The comparison is exact, with no trimming and no change of case: "yes " with its trailing
    // blank counts as no, just like "Yes" and "1". An empty element also means no.
    const struct {
        const char *text;
        bool flag;
    } cases[] = {{"yes", true}, {"Yes", false}, {"1", false}, {"yes ", false}, {"", false}};
    for (const auto &item : cases) {
        // Emptied in every round, so that the size check and index 0 below refer to the start of
        // this round and not to an earlier one.
        Manager.Started.clear();
        Reply(std::string("<command type='start_measurement'><measurement><name>g</name></measurement>"
                          "<time_sync>") +
              item.text + "</time_sync></command>");
        ASSERT_EQ(Manager.Started.size(), 1u);
        EXPECT_EQ(Manager.Started[0].Flag, item.flag) << item.text;
    }
}

TEST_F(MeasurementCommands, StopAsksForInactiveAndShowsTheStoredVersion)
{
    // The request names neither a number nor a description. Both the 4 and the escaped description
    // in the reply can only come from this stored entry.
    Manager.Found = {Definition("grid", "4", "main <feed>", "")};
    const std::string reply = Reply("<command type='stop_measurement'><measurement><name>grid</name>"
                                    "<version>last</version></measurement></command>");
    // Stopping is passed to the manager as a wanted state, so the test checks that the state asked
    // for is the inactive one.
    EXPECT_EQ(Manager.StopState, IMeasurement::INACTIVE);
    EXPECT_EQ(reply, MeasurementHeader +
                         MeasurementCommand("stop_measurement", "      <success/>\n      <measurement>\n"
                                                     "        <name>grid</name>\n"
                                                     "        <version>4</version>\n"
                                                     "        <description>main &lt;feed&gt;</description>\n"
                                                     "      </measurement>\n") +
                         MeasurementTrailer);
}

TEST_F(MeasurementCommands, WithoutAManagerEveryCommandFailsWithCodeOne)
{
    // Takes back the pointer that the fixture's constructor set, leaving the configuration without
    // a manager. The destructor later sets null once more, which changes nothing.
    TConfiguration::Instance()->SetMeasurement(nullptr);
    // The commands are sent without any content. All seven must answer with code 1 before using
    // the manager, as a call through the null pointer would crash the test program.
    for (const char *type : {"set_measurement", "change_measurement", "get_measurement", "get_measurement_list",
                             "remove_measurement", "start_measurement", "stop_measurement"}) {
        bool result = true;
        const std::string reply = Reply(std::string("<command type='") + type + "'/>", &result);
        EXPECT_FALSE(result) << type;
        EXPECT_NE(reply.find("<failure id='1'>UNKNOWN_ERROR</failure>"), std::string::npos) << reply;
    }
}

}  // namespace
