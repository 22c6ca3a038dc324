// Loading and storing the instrument probe corrections through the named
// values of a stand-in security database that records every name.
#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "core/TSecurityDefaults.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "database/optimized_sqlite/TFastSQLiteSecurityDatabase.h"
#include "protocol/client/devices/TInstrumentProbeData.h"

namespace {

// Checks how TInstrumentProbeData loads and stores its corrections, first against a map and then
// against a real SQLite file. The map-backed database answers only for names that a test has put
// into its rows, and notes a name before looking it up, so failed attempts are recorded as well. A
// test seeds the rows, sets the channel, calls Load or Store, and then compares the recorded names
// with the expected list and looks at the Given, Success and Message of the values. The last test
// repeats the trip through a database built from the default scripts in a temporary directory.
class TDataValues : public ISecurityDatabase {
public:
    // Tests must seed this map themselves. Neither accessor creates a row, so a name absent here
    // makes both reading and writing fail.
    std::map<std::string, std::string> Rows;
    // Names in call order, failed calls included. They pile up until cleared, so a test that uses
    // one database for two channels clears the list in between.
    std::vector<std::string> Read, Written;

    bool GetDataValue(const std::string &name, std::string &value) override
    {
        // Noted before the lookup, so that a read of a missing row still counts as an attempt. The
        // test with a missing offset row expects four reads because of this.
        Read.push_back(name);
        auto row = Rows.find(name);
        if (row == Rows.end())
            return false;
        // Reached only when the row exists; on a miss the caller's string keeps what it held.
        value = row->second;
        return true;
    }
    bool SetDataValue(const std::string &name, const std::string &value) override
    {
        Written.push_back(name);
        auto row = Rows.find(name);
        // A write updates an existing row and does not insert one, which lets a test provoke a
        // failing store by leaving a row out.
        if (row == Rows.end())
            return false;
        row->second = value;
        return true;
    }
    // Loading and storing need only the two accessors above. The other operations refuse, so code
    // that came to depend on one of them would see a failure here.
    bool ExecuteCommand(const char *) override { return false; }
    bool CheckRights(const char *, int, int, std::string &) override { return false; }
    bool AddRight(const char *, int, int) override { return false; }
    bool RemoveRight(const char *, int, int) override { return false; }
    bool GetRights(const char *, TTextRows &) override { return false; }
    bool AddUser(const char *, const char *, const char *) override { return false; }
    bool RemoveUser(const char *) override { return false; }
    bool GetUserList(TTextRows &) override { return false; }
    bool ChangeSecret(const char *, const char *) override { return false; }
    bool Authenticate(const char *, const char *) override { return false; }
    bool CheckAccess(const char *, const char *, int, int, std::string &) override { return false; }
    bool GetDeviceName(std::string &) override { return false; }
    bool GetDeviceType(std::string &) override { return false; }
    bool GetFirmwareVersion(std::string &) override { return false; }
    bool GetFirmwareDate(std::string &) override { return false; }
    bool ResetDatabase() override { return false; }
};

// The tests compare this whole list with the recorded names, so it fixes the order of access as
// well as the names: offset, scale, transient offset, transient scale. Only the transient offset
// carries "Lo" before the channel number.
const std::vector<std::string> AllNames2 = {"InstrumentProbeOffset2", "InstrumentProbeScale2",
                                            "InstrumentProbeTransientOffsetLo2", "InstrumentProbeTransientScale2"};
// Channel 5 lies outside channels 0 to 3, so no transient names are expected for it.
const std::vector<std::string> Names5 = {"InstrumentProbeOffset5", "InstrumentProbeScale5"};

TEST(InstrumentProbeData, Defaults)
{
    const TInstrumentProbeData data;
    EXPECT_EQ(data.Offset.Value, 0.0);
    EXPECT_EQ(data.Scale.Value, 1.0);
    EXPECT_EQ(data.TransientOffset.Value, 0.0);
    EXPECT_EQ(data.TransientScale.Value, 1.0);
    EXPECT_FALSE(data.Scale.Given);
    EXPECT_FALSE(data.Scale.Success);
    EXPECT_TRUE(data.Scale.Message.empty());
}

TEST(InstrumentProbeData, LoadReadsTransientValuesOnlyForChannelsZeroToThree)
{
    TDataValues database;
    // The texts mix plain, whole and exponent notation, so "-1e-3" has to arrive as -0.001 and "2"
    // as 2.0.
    database.Rows = {{"InstrumentProbeOffset2", "0.5"}, {"InstrumentProbeScale2", "2"},
                     {"InstrumentProbeTransientOffsetLo2", "-1e-3"}, {"InstrumentProbeTransientScale2", "4.25"},
                     {"InstrumentProbeOffset5", "3"}, {"InstrumentProbeScale5", "0.1"}};
    TInstrumentProbeData two;
    two.Channel = 2;
    ASSERT_TRUE(two.Load(database));
    // Comparing the vectors checks the names, their order and that no value is asked for twice.
    EXPECT_EQ(database.Read, AllNames2);
    EXPECT_EQ(two.Offset.Value, 0.5);
    EXPECT_EQ(two.Scale.Value, 2.0);
    EXPECT_EQ(two.TransientOffset.Value, -0.001);
    EXPECT_EQ(two.TransientScale.Value, 4.25);
    EXPECT_TRUE(two.TransientScale.Given && two.TransientScale.Success);

    database.Read.clear();
    TInstrumentProbeData five;
    five.Channel = 5;
    ASSERT_TRUE(five.Load(database));
    EXPECT_EQ(database.Read, Names5);
    EXPECT_EQ(five.Scale.Value, 0.1);
    // Given stays false for a value the channel does not have, which tells it apart from one that
    // was asked for and failed.
    EXPECT_FALSE(five.TransientScale.Given);
}

TEST(InstrumentProbeData, MissingOrUnreadableValueFailsAloneAndTheRestStillLoads)
{
    TDataValues database;
    // Two different failures are set up: the offset has no row at all, and the scale has a row
    // whose text is not a number.
    database.Rows = {{"InstrumentProbeScale1", "abc"}, {"InstrumentProbeTransientOffsetLo1", "7"},
                     {"InstrumentProbeTransientScale1", "8"}};
    TInstrumentProbeData data;
    data.Channel = 1;
    EXPECT_FALSE(data.Load(database));
    // All four names are read although the first two fail; a single failure makes the result false
    // but does not end the loop over the values.
    EXPECT_EQ(database.Read.size(), 4u);
    // Given with no Success means that the value was requested but not obtained. A missing row and
    // an unreadable text give the same message.
    for (const auto *value : {&data.Offset, &data.Scale}) {
        EXPECT_TRUE(value->Given);
        EXPECT_FALSE(value->Success);
        EXPECT_EQ(value->Message, "Unable to retrieve requested data");
    }
    EXPECT_TRUE(data.TransientOffset.Success);
    EXPECT_EQ(data.TransientOffset.Value, 7.0);
    EXPECT_EQ(data.TransientScale.Value, 8.0);
}

TEST(InstrumentProbeData, StoreWritesGivenValuesWithSixteenDigits)
{
    TDataValues database;
    // The rows have to exist before Store can update them, and "old" makes a write that did not
    // happen visible in the comparisons below.
    for (const auto &name : AllNames2)
        database.Rows[name] = "old";
    for (const auto &name : Names5)
        database.Rows[name] = "old";

    TInstrumentProbeData two;
    two.Channel = 2;
    two.Offset = TInstrumentProbeData::TValue(0.1);
    // Store passes over values that are not marked as given, so each one is marked explicitly
    // after its number is set.
    two.Offset.Given = true;
    two.Scale = TInstrumentProbeData::TValue(1.0);
    two.Scale.Given = true;
    two.TransientOffset = TInstrumentProbeData::TValue(1.0 / 3.0);
    two.TransientOffset.Given = true;
    two.TransientScale = TInstrumentProbeData::TValue(-2.5e-7);
    two.TransientScale.Given = true;
    ASSERT_TRUE(two.Store(database));
    EXPECT_EQ(database.Written, AllNames2);
    // Sixteen significant digits keep 0.1 as "0.1", where seventeen would print
    // 0.10000000000000001. One third fills all sixteen places.
    EXPECT_EQ(database.Rows["InstrumentProbeOffset2"], "0.1");
    EXPECT_EQ(database.Rows["InstrumentProbeScale2"], "1");
    EXPECT_EQ(database.Rows["InstrumentProbeTransientOffsetLo2"], "0.3333333333333333");
    EXPECT_EQ(database.Rows["InstrumentProbeTransientScale2"], "-2.5e-07");
    EXPECT_TRUE(two.TransientScale.Success);

    database.Written.clear();
    TInstrumentProbeData five;
    five.Channel = 5;
    five.Offset.Given = true;
    five.Scale.Given = true;
    five.TransientScale.Given = true;  // no such value for channel 5
    // Nine digits before the point and seven after it make exactly sixteen, so the text must keep
    // every one of them.
    five.Scale.Value = 123456789.0123456;
    ASSERT_TRUE(five.Store(database));
    EXPECT_EQ(database.Written, Names5);
    EXPECT_EQ(database.Rows["InstrumentProbeScale5"], "123456789.0123456");
}

TEST(InstrumentProbeData, StoreOfNothingGivenWritesNothing)
{
    TDataValues database;
    TInstrumentProbeData data;
    data.Channel = 0;
    // Having nothing to write counts as success for the call, yet the single values keep Success
    // false because none was attempted.
    EXPECT_TRUE(data.Store(database));
    EXPECT_TRUE(database.Written.empty());
    EXPECT_FALSE(data.Offset.Success);
}

TEST(InstrumentProbeData, StoreIntoAMissingRowFailsButTriesTheOthers)
{
    TDataValues database;
    // Only the scale has a row. The offset write fails, and the scale must still change from "1"
    // to "2".
    database.Rows["InstrumentProbeScale3"] = "1";
    TInstrumentProbeData data;
    data.Channel = 3;
    data.Offset.Given = true;
    data.Scale.Given = true;
    data.Scale.Value = 2.0;
    EXPECT_FALSE(data.Store(database));
    EXPECT_FALSE(data.Offset.Success);
    EXPECT_TRUE(data.Scale.Success);
    EXPECT_EQ(database.Rows["InstrumentProbeScale3"], "2");
    // A failed store leaves the message empty, unlike a failed load, which fills it in.
    EXPECT_TRUE(data.Offset.Message.empty());
}

TEST(InstrumentProbeData, TextFormLabelsEveryField)
{
    TInstrumentProbeData data;
    data.Channel = 2;
    data.Scale.Given = true;
    data.Scale.Success = true;
    data.Offset.Given = true;
    data.Offset.Message = "Unable to retrieve requested data";
    std::ostringstream text;
    text << data;
    // Each value prints its number, then "given" if it is marked so, then "ok" or its message. The
    // transient values are not given and show the number alone.
    EXPECT_EQ(text.str(), "M(0) C(2) O(0 given Unable to retrieve requested data) S(1 given ok) TO(0) TS(1)");
}

}  // namespace

namespace {

// The same through the security database itself, built from its default
// scripts: what is stored for channel 2 is what a later load reads.
TEST(InstrumentProbeData, RoundTripThroughTheSecurityDatabase)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char directory[] = "/tmp/cv2app_probe_data_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    TSecurityDefaults defaults;
    defaults.SecurityScript = std::string(PQ_DEFAULT_SCRIPTS_DIR) + "/default_security.sql";
    defaults.DataScript = std::string(PQ_DEFAULT_SCRIPTS_DIR) + "/default_data.sql";
    {
        // The database lives in an inner scope so that it is destroyed before its directory is
        // removed.
        TFastSQLiteSecurityDatabase database(std::string(directory) + "/cv2app_security.db", defaults);
        TInstrumentProbeData stored;
        stored.Channel = 2;
        for (auto *value : {&stored.Offset, &stored.Scale, &stored.TransientOffset, &stored.TransientScale})
            value->Given = true;
        stored.Offset.Value = 0.1;
        // The checks below want exact equality after a trip through sixteen digits. One third
        // survives that, but not every double does: 0.1 + 0.2 needs seventeen digits and would
        // come back as 0.3. Choose new test numbers accordingly.
        stored.Scale.Value = 1.0 / 3.0;
        stored.TransientOffset.Value = -12.5;
        stored.TransientScale.Value = 2e-9;
        ASSERT_TRUE(stored.Store(database));

        TInstrumentProbeData loaded;
        loaded.Channel = 2;
        ASSERT_TRUE(loaded.Load(database));
        EXPECT_EQ(loaded.Offset.Value, 0.1);
        EXPECT_EQ(loaded.Scale.Value, 1.0 / 3.0);
        EXPECT_EQ(loaded.TransientOffset.Value, -12.5);
        EXPECT_EQ(loaded.TransientScale.Value, 2e-9);

        TInstrumentProbeData five;
        five.Channel = 5;
        // A value unlike the expected 0 proves that Load overwrites it with what the default data
        // holds for channel 5.
        five.Offset.Value = 9.0;
        ASSERT_TRUE(five.Load(database));
        EXPECT_EQ(five.Offset.Value, 0.0);
        EXPECT_EQ(five.Scale.Value, 1.0);
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
