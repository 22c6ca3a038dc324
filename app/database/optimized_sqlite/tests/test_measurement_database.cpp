// The measurement-settings database: versions, selections, removal, error
// texts, settings with zero bytes, and resets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "database/optimized_sqlite/TFastSQLiteMeasurementDatabase.h"

namespace {

// Stores, changes, reads and removes versioned measurement settings in a real database file and
// checks the results and error texts. One record type serves as the data to store and as the
// selection to look up, where the version is a number or one of "first", "last" and "all". Each
// fixture test opens a new database, and most fill it through a helper that stores numbered
// versions or by adding single entries. Afterwards the database object is destroyed and the file
// gets an integrity check. A last test uses a path that cannot be opened.
TMeasurementData Entry(const std::string &name, const std::string &version, const std::string &data = "",
                       const std::string &description = "")
{
    TMeasurementData entry;
    entry.Name = name;
    entry.Version = version;
    entry.SettingsData = data;
    entry.Description = description;
    return entry;
}

// Keeps the order of the list, so a comparison with the expected versions checks the sorting as
// well as the content.
std::vector<std::string> Versions(const std::vector<TMeasurementData> &list)
{
    std::vector<std::string> versions;
    for (const auto &entry : list)
        versions.push_back(entry.Version);
    return versions;
}

class MeasurementDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { Database = std::make_unique<TFastSQLiteMeasurementDatabase>(Path); }
    void TearDown() override
    {
        // The object is destroyed first, so the check reads the file as the database left it.
        Database.reset();
        EXPECT_EQ(IntegrityCheck(Path), "ok");
    }
    std::string LastError()
    {
        std::string text;
        int kind = 0;
        Database->GetErrorMessage(text, kind);
        // The kind is 1 on every call made here, also when the text is "No error".
        EXPECT_EQ(kind, 1);
        return text;
    }
    // Adds "m" and changes it so that versions 1..count exist, version v
    // holding the settings "settings v".
    void StoreVersions(int count)
    {
        // The version passed in is not used: the database numbers the first definition 1 and
        // reports that number through the second argument. A failed ASSERT in this helper leaves
        // the helper, not the test that called it.
        ASSERT_TRUE(Database->AddMeasurement(Entry("m", "ignored", "settings 1", "first definition"), Version));
        ASSERT_EQ(Version, "1");
        for (int v = 2; v <= count; ++v) {
            // Each change adds a version with the next number. Its description is dropped, and
            // readers find "first definition" on every version.
            ASSERT_TRUE(
                Database->ChangeMeasurement(Entry("m", "", "settings " + std::to_string(v), "not kept"), Version));
            ASSERT_EQ(Version, std::to_string(v));
        }
    }

    // The version the last add or change reported.
    std::string Version;
    TLogCapture Log;
    TTestDirectory Directory;
    // Path is initialised from Directory, so it has to be declared after it.
    std::string Path = Directory.Path("cv2app_measurement.db");
    std::unique_ptr<TFastSQLiteMeasurementDatabase> Database;
};

TEST_F(MeasurementDatabaseTest, ElevenChangesGiveVersionsTwoToTwelveChosenAsNumbers)
{
    // Twelve versions are needed to tell numbers from texts: sorted as text, "10" to "12" would
    // come before "2", and "9" would be the last.
    StoreVersions(12);
    std::vector<std::string> expected;
    for (int v = 1; v <= 12; ++v)
        expected.push_back(std::to_string(v));

    const struct {
        const char *version;
        std::vector<std::string> versions;
    } selections[] = {
        {"first", {"1"}}, {"last", {"12"}}, {"10", {"10"}}, {"9", {"9"}}, {"all", expected},
    };
    for (const auto &s : selections) {
        // The list is input and output at once. It goes in with one selection and comes back
        // holding the versions found, twelve of them for "all".
        std::vector<TMeasurementData> list{Entry("m", s.version)};
        ASSERT_TRUE(Database->GetMeasurement(list)) << s.version;
        EXPECT_EQ(Versions(list), s.versions) << s.version;
        for (const auto &entry : list) {
            EXPECT_EQ(entry.SettingsData, "settings " + entry.Version);
            EXPECT_EQ(entry.Description, "first definition");
            EXPECT_EQ(entry.Name, "m");
        }
    }
    std::vector<TMeasurementData> listed;
    ASSERT_TRUE(Database->GetMeasurementList(listed));
    EXPECT_EQ(Versions(listed), expected);
    // Listing leaves the settings out: this entry is version 4, which is stored with "settings 4".
    EXPECT_TRUE(listed[3].SettingsData.empty());
}

TEST_F(MeasurementDatabaseTest, RemovalByFirstLastNumberAndAll)
{
    StoreVersions(11);
    // The removals run one after another on the same data, so each expected list builds on the one
    // before. Removing the missing version 77 succeeds and changes nothing.
    const struct {
        const char *version;
        std::vector<std::string> left;
    } removals[] = {
        {"first", {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
        {"last", {"2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"5", {"2", "3", "4", "6", "7", "8", "9", "10"}},
        {"77", {"2", "3", "4", "6", "7", "8", "9", "10"}},
        {"all", {}},
    };
    for (const auto &r : removals) {
        EXPECT_TRUE(Database->RemoveMeasurement(Entry("m", r.version))) << r.version;
        std::vector<TMeasurementData> list;
        ASSERT_TRUE(Database->GetMeasurementList(list));
        EXPECT_EQ(Versions(list), r.left) << r.version;
    }
    // Once no version is left, the row that defines the measurement must be gone as well.
    EXPECT_EQ(QueryOne(Path, "SELECT COUNT(*) FROM Measurement"), "0");
    // The last version taken by its number takes the definition with it.
    ASSERT_TRUE(Database->AddMeasurement(Entry("n", "", "x"), Version));
    EXPECT_TRUE(Database->RemoveMeasurement(Entry("n", "1")));
    EXPECT_EQ(QueryOne(Path, "SELECT COUNT(*) FROM Measurement"), "0");
    // After removal the numbering starts again at 1.
    ASSERT_TRUE(Database->AddMeasurement(Entry("m", "", "again"), Version));
    std::vector<TMeasurementData> list{Entry("m", "last")};
    ASSERT_TRUE(Database->GetMeasurement(list));
    EXPECT_EQ(Versions(list), std::vector<std::string>{"1"});
}

TEST_F(MeasurementDatabaseTest, AddingAnExistingNameFailsAndKeepsTheFirstDefinition)
{
    ASSERT_TRUE(Database->AddMeasurement(Entry("m", "", "original", "one"), Version));
    // A name can be added once; further versions come through ChangeMeasurement. The refused add
    // must change neither the settings nor the description.
    EXPECT_FALSE(Database->AddMeasurement(Entry("m", "", "replacement", "two"), Version));
    EXPECT_EQ(LastError(), "Unable to add measurement settings.");
    std::vector<TMeasurementData> list{Entry("m", "all")};
    ASSERT_TRUE(Database->GetMeasurement(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].SettingsData, "original");
    EXPECT_EQ(list[0].Description, "one");
    // The failed add left no transaction open.
    EXPECT_TRUE(Database->AddMeasurement(Entry("other", "", "x"), Version));
}

TEST_F(MeasurementDatabaseTest, FailuresAndTheirTexts)
{
    EXPECT_EQ(LastError(), "No error");
    ASSERT_TRUE(Database->AddMeasurement(Entry("m", "", "x"), Version));
    // An unknown name and an unknown version fail alike. "01" does not find version 1, so a number
    // has to be spelled as it was reported.
    const struct {
        TMeasurementData selection;
    } misses[] = {{Entry("nobody", "first")}, {Entry("m", "2")}, {Entry("m", "01")}, {Entry("nobody", "all")}};
    for (const auto &m : misses) {
        std::vector<TMeasurementData> list{m.selection};
        EXPECT_FALSE(Database->GetMeasurement(list)) << m.selection.Name << "/" << m.selection.Version;
        EXPECT_EQ(LastError(), "Unable to get measurement settings with given name and versions.");
    }
    // An empty list holds no selection, so the read fails, and it leaves one blank entry behind in
    // the list.
    std::vector<TMeasurementData> empty;
    EXPECT_FALSE(Database->GetMeasurement(empty));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].Name.empty());

    EXPECT_FALSE(Database->ChangeMeasurement(Entry("nobody", "", "x"), Version));
    EXPECT_EQ(LastError(), "Unable to change measurement settings.");
    // A later success keeps the text of the failure.
    EXPECT_TRUE(Database->ChangeMeasurement(Entry("m", "", "y"), Version));
    EXPECT_EQ(LastError(), "Unable to change measurement settings.");
}

TEST_F(MeasurementDatabaseTest, SettingsWithZeroBytesComeBackWhole)
{
    // The length is explicit because the literal contains zero bytes: 10+1+6+1+1+4 makes 23.
    // Without it the string would end after "<settings>".
    const std::string settings("<settings>\0binary\xff\x00tail", 23);
    ASSERT_TRUE(Database->AddMeasurement(Entry("m", "", settings), Version));
    ASSERT_TRUE(Database->ChangeMeasurement(Entry("m", "", std::string()), Version));
    std::vector<TMeasurementData> list{Entry("m", "all")};
    ASSERT_TRUE(Database->GetMeasurement(list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].SettingsData, settings);
    // Empty settings are a valid version and come back as an empty text, not as a failure.
    EXPECT_EQ(list[1].SettingsData, "");
}

TEST_F(MeasurementDatabaseTest, NamesWithQuotesAreData)
{
    // Pasted into a statement, this name would close its quotes and drop the table of versions. It
    // has to come back unchanged, and the removal at the end needs that table.
    const std::string name = "x'; DROP TABLE Version; --";
    ASSERT_TRUE(Database->AddMeasurement(Entry(name, "", "s"), Version));
    std::vector<TMeasurementData> list{Entry(name, "last")};
    ASSERT_TRUE(Database->GetMeasurement(list));
    EXPECT_EQ(list[0].Name, name);
    EXPECT_TRUE(Database->RemoveMeasurement(Entry(name, "all")));
}

TEST_F(MeasurementDatabaseTest, ListOfAnEmptyDatabaseAndResetLoseEverything)
{
    std::vector<TMeasurementData> list;
    // Listing nothing is a success, whereas GetMeasurement fails when it finds nothing.
    EXPECT_TRUE(Database->GetMeasurementList(list));
    EXPECT_TRUE(list.empty());
    StoreVersions(3);
    ASSERT_TRUE(Database->AddMeasurement(Entry("b", "", "s"), Version));
    EXPECT_TRUE(Database->ResetDatabase());
    EXPECT_TRUE(Database->GetMeasurementList(list));
    EXPECT_TRUE(list.empty());
    // "m" existed before the reset, and adding an existing name fails, so this success shows that
    // the old definition is gone.
    EXPECT_TRUE(Database->AddMeasurement(Entry("m", "", "after reset"), Version));
    // The reset leaves no second file beside the database.
    EXPECT_EQ(Directory.Entries(), (std::vector<std::string>{"cv2app_measurement.db"}));
}

}  // namespace

namespace {

TEST(MeasurementDatabaseNotOpen, RefusesEverything)
{
    TLogCapture log;
    // The constructor has no return value to report the failed open, so it shows in each call that
    // follows.
    TFastSQLiteMeasurementDatabase database("/nonexistent-dir/cv2app_measurement.db");
    TMeasurementData entry;
    entry.Name = "m";
    std::string version;
    EXPECT_FALSE(database.AddMeasurement(entry, version));
    EXPECT_FALSE(database.ChangeMeasurement(entry, version));
    std::vector<TMeasurementData> list{entry};
    EXPECT_FALSE(database.GetMeasurement(list));
    EXPECT_FALSE(database.GetMeasurementList(list));
    EXPECT_FALSE(database.RemoveMeasurement(entry));
}

}  // namespace
