// reset_database through command sets, with real databases on temporary
// files: the order security, measurement settings, data; the first failing
// reset ends the command and leaves the later databases as they were; the
// data reset runs through the buffering layer and the file storage.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TDataDatabaseFixture.h"
#include "TProtocolFixture.h"
#include "configuration/TConfiguration.h"
#include "database/buffering_layer/TBufferingLayer.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "protocol/client/TReadData.h"

namespace {

// Every reply compared in these tests opens with this text. The secret element is expected to be
// present but empty, so a reply that echoed the administrator's secret would fail the comparison.
const std::string ResetHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string ResetStopLine =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";
const std::string ResetTrailer = "</command_set_result>";

// The selection is pasted in as it stands, as child elements of the command, so it has to be
// well-formed XML. An empty string gives a command that selects no database.
std::string Reset(const std::string &selection)
{
    return "<command type='reset_database'><description>fresh start</description>" + selection + "</command>";
}

// Replies are compared character by character, so the result passed in must bring its own
// indentation and its closing line break.
std::string ResetOutcome(const std::string &result)
{
    return "  <command type='reset_database'>\n    <result>\n" + result + "    </result>\n  </command>\n";
}

const std::string ResetSuccess = ResetOutcome("      <success/>\n");

// The stop line is already part of the returned text because a failed reset ends the whole set.
// Callers append only ResetTrailer.
std::string ResetFailure(int code, const std::string &text)
{
    return ResetOutcome("      <failure id='" + std::to_string(code) + "'>" + text + "</failure>\n") + ResetStopLine;
}

// Builds a run of samples one second apart in which the value equals the second: a first second of
// 106 and a count of 6 give 106 to 111.
TReadData ResetBlock(int capabilityId, int firstSecond, int count)
{
    TReadData block;
    // The loop writes into Buffer by index, so the room must be reserved before it.
    block.Reserve(static_cast<uint32_t>(count));
    block.CapabilityId = capabilityId;
    block.Samples = count;
    for (int k = 0; k < count; ++k) {
        // Starting from a fresh sample gives the fields that the next two lines leave alone a
        // defined value.
        block.Buffer[k] = TSample();
        block.Buffer[k].Value = firstSecond + k;
        block.Buffer[k].Seconds = firstSecond + k;
    }
    return block;
}

// The security and measurement databases in folders of their own, so a
// test can make their reset fail: with the folder replaced by a plain file
// neither the old file can be removed nor a new one be made.
class ResetDatabase : public TProtocolFixture {
protected:
    // Leaves one mark in each database: the user "extra", the table Marker and the measurement
    // "grid". A mark that is gone later shows that its database was rebuilt, one still there that
    // it was left alone.
    explicit ResetDatabase(const TSetup &setup = {"", "", "security", "measurement"}) : TProtocolFixture(setup)
    {
        EXPECT_TRUE(Security()->AddUser("extra", "e", ""));
        EXPECT_TRUE(TOutsideConnection(MeasurementPath()).Run("CREATE TABLE Marker(x)"));
        EXPECT_TRUE(Data()->StoreMeasurement(Measurement("grid", "1", "starting")));
    }
    // Runs before the base fixture is torn down, so the configuration is shut down while the
    // fixture's members still exist. One test below shuts it down itself, which makes this a
    // second call there.
    ~ResetDatabase() override { TConfiguration::Instance()->Shutdown(); }

    static IDatabase *Data() { return TConfiguration::Instance()->GetDataDatabase(); }
    // Moves the folder aside with its content instead of deleting it, then puts a plain file in
    // its place. A failed assertion in here returns only from this helper, and the calling test
    // would go on.
    void Break(const std::string &folder)
    {
        ASSERT_EQ(std::rename(Directory.Path(folder).c_str(), Directory.Path(folder + ".gone").c_str()), 0);
        WriteFile(Directory.Path(folder), "not a folder");
    }
    // The inner query does the sorting, because group_concat by itself promises no order. An
    // untouched database gives "anonymous,chief,extra".
    std::string Users() { return QueryOne(SecurityPath(), "SELECT group_concat(Name, ',') FROM (SELECT Name FROM User ORDER BY Name)"); }
    // Gives the marks of the measurement settings and the data as two counts: "1|1" when both are
    // untouched, "0|0" when both were rebuilt.
    std::string Markers()
    {
        // Looks the table up in sqlite_master, since a SELECT from Marker itself would be an error
        // once the table is gone.
        return QueryOne(MeasurementPath(), "SELECT COUNT(*) FROM sqlite_master WHERE name='Marker'") + "|" +
               QueryOne(Directory.Path("data.db"), "SELECT COUNT(*) FROM Measurement WHERE Name='grid'");
    }
};

TEST_F(ResetDatabase, NothingSelectedTouchesNoDatabase)
{
    // Starts as the opposite of what is expected, here and in the tests below, so a run that never
    // sets it is noticed.
    bool result = false;
    EXPECT_EQ(Run(AsAdministrator(Reset("")), &result), ResetHeader + ResetSuccess + ResetTrailer);
    EXPECT_TRUE(result);
    EXPECT_EQ(Users(), "anonymous,chief,extra");
    EXPECT_EQ(Markers(), "1|1");
}

TEST_F(ResetDatabase, AllSelectedRebuildsAllThreeAndElementsCountOnlyByPresence)
{
    bool result = false;
    // The texts "no" and "false" and the keep attribute must not deselect anything, and naming
    // security and data twice must still give a single success.
    const std::string selection =
        "<security>no</security><measurement keep='1'/><data>false</data><security/><data/>";
    EXPECT_EQ(Run(AsAdministrator(Reset(selection)), &result), ResetHeader + ResetSuccess + ResetTrailer);
    EXPECT_TRUE(result);
    // A rebuilt security database holds just the two users it is created with, so "extra" is gone.
    EXPECT_EQ(Users(), "anonymous,chief");
    EXPECT_EQ(Markers(), "0|0");
    EXPECT_EQ(IntegrityCheck(MeasurementPath()), "ok");
    EXPECT_EQ(IntegrityCheck(Directory.Path("data.db")), "ok");
}

TEST_F(ResetDatabase, AFailingSecurityResetTouchesNothingElse)
{
    Break("security");
    bool result = true;
    EXPECT_EQ(Run(AsAdministrator(Reset("<security/><measurement/><data/>")), &result),
              ResetHeader + ResetFailure(20, "UNABLE_TO_RESET_SECURITY_DATABASE") + ResetTrailer);
    EXPECT_FALSE(result);
    // Only the other two databases are looked at, because the security file was moved away with
    // its folder.
    EXPECT_EQ(Markers(), "1|1");
}

TEST_F(ResetDatabase, AFailingSettingsResetKeepsTheSecurityResetAndLeavesTheData)
{
    Break("measurement");
    bool result = true;
    // The elements come in the reverse of the reset order. Security is reset all the same before
    // the measurement settings fail, and the data, though named first, is never reached.
    EXPECT_EQ(Run(AsAdministrator(Reset("<data/><measurement/><security/>")), &result),
              ResetHeader + ResetFailure(21, "UNABLE_TO_RESET_MEASUREMENT_DATABASE") + ResetTrailer);
    EXPECT_FALSE(result);
    EXPECT_EQ(Users(), "anonymous,chief");
    // Asks for the data half of Markers() alone, as the measurement database went away with its
    // folder.
    EXPECT_EQ(QueryOne(Directory.Path("data.db"), "SELECT COUNT(*) FROM Measurement WHERE Name='grid'"), "1");
}

TEST_F(ResetDatabase, FollowingCommandsRunUnderTheRebuiltRights)
{
    // The arguments are user, capability, command: 30 is get_user_list on the wildcard capability
    // 1. The first command of the set may therefore run, and the reset after it may not.
    ASSERT_TRUE(Security()->AddRight("extra", 1, 30));
    bool result = true;
    const std::string reply =
        Run(As("extra", "e", "<command type='get_user_list'/>" + Reset("<security/>") + "<command type='get_user_list'/>"),
            &result);
    // The reset itself needs a right "extra" does not have: refused, nothing reset.
    EXPECT_FALSE(result);
    EXPECT_EQ(Users(), "anonymous,chief,extra");
    // 44 is the command number of reset_database, so the next set gets past the refusal seen
    // above.
    ASSERT_TRUE(Security()->AddRight("extra", 1, 44));
    result = true;
    // The reset succeeds and removes "extra" along with its rights, so the following command of
    // the same set is refused. The set as a whole fails although its reset worked.
    const std::string second =
        Run(As("extra", "e", Reset("<security/>") + "<command type='get_user_list'/>"), &result);
    EXPECT_FALSE(result);
    EXPECT_NE(second.find(ResetSuccess), std::string::npos) << second;
    EXPECT_NE(second.find(" <command type='get_user_list'>\n   <result>\n     <failure>User extra has no right"),
              std::string::npos)
        << second;
    EXPECT_EQ(Users(), "anonymous,chief");
}

// Adds a file storage folder and the buffering layer to the setup, and keeps the three marks that
// ResetDatabase leaves.
class ResetBufferedData : public ResetDatabase {
protected:
    // Watermarks high enough that the samples stay in the buffers until
    // something makes the layer save them.
    ResetBufferedData()
        : ResetDatabase({"files", "<buffering_layer><limits><events><low>100000</low></events><capabilities><low>"
                                  "100000000</low></capabilities></limits></buffering_layer>",
                         "security", "measurement"})
    {
    }
};

TEST_F(ResetBufferedData, TheDataResetEmptiesFilesRowsAndBuffersThroughTheChain)
{
    IDatabase *data = Data();
    // Without the buffering layer in front, the rest would pass without having tested any buffers,
    // so the test stops here in that case.
    ASSERT_NE(dynamic_cast<TBufferingLayer *>(data), nullptr);
    std::vector<TCapabilityData> capabilities{Capability(1, "u", 1), Capability(2, "u", 2)};
    // The savers and the blocks below take their CapabilityId from this vector, so the
    // capabilities have to be stored first.
    ASSERT_TRUE(data->StoreCapabilities(capabilities, "grid", "1"));
    {
        // The inner scope ends the savers before the reset runs, so neither of them is still at
        // work on the data database.
        TContinuousChunkingIndexDataSaver first(data, 10, {capabilities[0].CapabilityId, {}}),
            second(data, 7, {capabilities[1].CapabilityId, {}});
        for (int block = 0; block < 5; ++block) {
            // The blocks join without a gap: five of 6 samples cover 100 to 129 for the first
            // capability, five of 4 cover 200 to 219 for the second. Saving them in turn mixes
            // both capabilities.
            TReadData a = ResetBlock(capabilities[0].CapabilityId, 100 + 6 * block, 6);
            TReadData b = ResetBlock(capabilities[1].CapabilityId, 200 + 4 * block, 4);
            EXPECT_TRUE(first.Save(&a));
            EXPECT_TRUE(second.Save(&b));
        }
    }
    bool result = false;
    EXPECT_EQ(Run(AsAdministrator(Reset("<data/>")), &result), ResetHeader + ResetSuccess + ResetTrailer);
    EXPECT_TRUE(result);
    // Only the data was selected, so the marks in the other two databases must have survived.
    EXPECT_EQ(Users(), "anonymous,chief,extra");
    EXPECT_EQ(QueryOne(MeasurementPath(), "SELECT COUNT(*) FROM sqlite_master WHERE name='Marker'"), "1");
    // What the buffers still held must not come back with the final save.
    TConfiguration::Instance()->Shutdown();
    const std::string database = Directory.Path("data.db");
    EXPECT_EQ(IntegrityCheck(database), "ok");
    EXPECT_EQ(QueryOne(database, "SELECT COUNT(*) FROM Measurement WHERE Name='grid'"), "0");
    for (const char *table : {"Capability", "Indices", "Event", "Record", "Data"})
        EXPECT_EQ(QueryOne(database, std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    std::vector<std::string> left;
    // With an error code the iterator does not throw when the folder is missing but comes out
    // empty, so a removed folder counts as emptied too.
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(Directory.Path("files"), error))
        left.push_back(entry.path().filename().string());
    // The message is evaluated only when the check fails, and then the list has a first element.
    EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
