// get_device_info from the security database's named values: the default
// rows, missing rows named in the failure, firmware dates in their forms.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "TProtocolFixture.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"

namespace {

// The request names no user, so the expected header below shows "anonymous" with an empty secret.
const std::string Request = "<command_set><command type='get_device_info'/></command_set>";
const std::string DeviceInfoHeader =
    "<command_set_result>\n  <user>\n    <name>anonymous</name>\n    <secret></secret>\n  </user>\n";
const std::string DeviceInfoStopLine =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

// The reply is compared as an exact string, so the result must bring its own indentation and line
// ends. A failed command adds the stop line after its closing tag, outside the result.
std::string DeviceInfoReply(const std::string &result, bool failed = false)
{
    return DeviceInfoHeader + "  <command type='get_device_info'>\n    <result>\n" + result +
           "    </result>\n  </command>\n" + (failed ? DeviceInfoStopLine : "") + "</command_set_result>";
}

// The date block goes in verbatim, and an empty string leaves the firmware element with its
// version alone. The name must be passed already escaped, since nothing is escaped here.
std::string DeviceInfoSuccess(const std::string &date, const std::string &name = "CV2",
                              const std::string &type = "CORVAN2")
{
    return "      <success/>\n      <name>" + name + "</name>\n      <serial>0</serial>\n      <type>" + type +
           "</type>\n      <firmware>\n        <version>1.0</version>\n" + date + "      </firmware>\n";
}

// Numbers are written without padding: month 5 of "2006-05-12" is expected as 5, not 05.
std::string DateBlock(int year, int month, int day)
{
    return "        <date>\n          <year>" + std::to_string(year) + "</year>\n          <month>" +
           std::to_string(month) + "</month>\n          <day>" + std::to_string(day) + "</day>\n        </date>\n";
}

class DeviceInfo : public TProtocolFixture {
protected:
    // Changes the database file on a connection of its own, as a factory
    // set-up (or a damaged file) would have left it.
    void Execute(const std::string &sql)
    {
        sqlite3 *db = nullptr;
        // A failed ASSERT returns from this method only and needs it to return void; the calling
        // test goes on.
        ASSERT_EQ(sqlite3_open(Directory.Path("security.db").c_str(), &db), SQLITE_OK);
        // Waits up to two seconds for a lock held by another connection instead of failing at
        // once.
        sqlite3_busy_timeout(db, 2000);
        char *error = nullptr;
        // On success the error pointer stays null, and a null char pointer must not be streamed,
        // hence the empty text.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
};

TEST_F(DeviceInfo, TheDefaultRowsWithoutALogin)
{
    // Starts as the opposite of the expected value, so the check passes only if Run really sets
    // it.
    bool result = false;
    const std::string reply = Run(Request, &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(reply, DeviceInfoReply(DeviceInfoSuccess(DateBlock(2026, 1, 1))));
    EXPECT_EQ(XmlLint(reply), "");
}

TEST_F(DeviceInfo, MissingRowsAreAllNamedAndNoValueIsShown)
{
    const struct {
        const char *names;
        std::string failure;
    } cases[] = {
        {"'SerialNumber'", " Unable to retrieve serial number."},
        {"'DeviceType', 'SerialNumber'", " Unable to retrieve device type. Unable to retrieve serial number."},
        {"'DeviceName', 'DeviceType', 'FirmwareVersion', 'FirmwareDate', 'SerialNumber'",
         " Unable to retrieve device name. Unable to retrieve device type. Unable to retrieve firmware version."
         " Unable to retrieve firmware date. Unable to retrieve serial number."},
    };
    for (const auto &c : cases) {
        // Brings back the rows deleted in the previous round, so that each case lacks only the
        // rows it names.
        ASSERT_TRUE(Security()->ResetDatabase());
        Execute(std::string("DELETE FROM Data WHERE Name IN (") + c.names + ")");
        bool result = true;
        // Each message brings its own leading space, so the failure text starts with one and
        // several messages simply join.
        EXPECT_EQ(Run(Request, &result), DeviceInfoReply("      <failure>" + c.failure + "</failure>\n", true))
            << c.names;
        EXPECT_FALSE(result);
    }
}

TEST_F(DeviceInfo, FirmwareDatesAndValuesAsStored)
{
    // The first three numbers become year, month and day by position, so "12.05.2006" gives year
    // 12 and day 2006. With fewer than three numbers the date block is left out, yet the command
    // still succeeds.
    const struct {
        const char *stored;
        std::string block;
    } dates[] = {
        {"2006-05-12", DateBlock(2006, 5, 12)},
        {"12.05.2006", DateBlock(12, 5, 2006)}, // read in the order stored
        {" 2006 / 5 / 12 and later text", DateBlock(2006, 5, 12)},
        {"2006-05", ""},
        {"May 2006", ""},
        {"", ""},
    };
    for (const auto &d : dates) {
        ASSERT_TRUE(Security()->SetDataValue("FirmwareDate", d.stored));
        bool result = false;
        EXPECT_EQ(Run(Request, &result), DeviceInfoReply(DeviceInfoSuccess(d.block))) << d.stored;
        EXPECT_TRUE(result);
    }
    // Values reach the reply as text of the document, whatever they hold.
    ASSERT_TRUE(Security()->SetDataValue("DeviceName", "R&D <lab>"));
    const std::string reply = Run(Request);
    // The last round left an empty firmware date in the database, so no date block is expected
    // here either.
    EXPECT_EQ(reply, DeviceInfoReply(DeviceInfoSuccess("", "R&amp;D &lt;lab&gt;")));
    EXPECT_EQ(XmlLint(reply), "");
}

} // namespace
