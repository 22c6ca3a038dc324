// set_ and get_instrument_probe_data on the security database's default
// rows: the stored texts, the reply of each value, missing rows, transient
// values of channels without a transient input, and the record numbering
// over modules.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "TProtocolFixture.h"
#include "configuration/TConfiguration.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "protocol/server/xml/TXmlCommandFactories.h"

namespace {

// Replies are compared as whole strings, so every space and line break here counts. The user block
// comes back with the name but with an empty secret element, whatever secret the request carried.
const std::string ProbeDataHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string ProbeDataStopLine =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

// Wraps one rendered module in the full reply. With stopped set, the stop line goes after the
// closing command tag and before the end of the set, which is where a failed command leaves it.
// The tests pass true just where they also expect the result flag to be false.
std::string ProbeDataReply(const std::string &type, const std::string &module, bool stopped = false)
{
    return ProbeDataHeader + "  <command type='" + type + "'>\n    <result>\n" + module +
           "    </result>\n  </command>\n" + (stopped ? ProbeDataStopLine : "") + "</command_set_result>";
}

// The handle is the one the reply shows, which need not be the handle of each module in the
// request: a request for modules 3 and 4 comes back under 3 alone.
std::string ProbeDataModule(int handle, const std::string &probes)
{
    return "      <module handle='" + std::to_string(handle) + "'>\n" + probes + "      </module>\n";
}

// The values must already be rendered by the helpers below, each with its own indentation and
// final line break. An empty string gives the bare probe element that a request without probes
// produces.
std::string Probe(int channel, const std::string &values)
{
    return "        <instrument_probe channel='" + std::to_string(channel) + "'>\n" + values +
           "        </instrument_probe>\n";
}

std::string Stored(const std::string &name)
{
    return "          <" + name + ">\n            <success/>\n          </" + name + ">\n";
}

// A failed write has an empty failure element, while a failed read carries a text. The two must
// stay separate helpers, or one of the exact comparisons breaks.
std::string NotStored(const std::string &name)
{
    return "          <" + name + ">\n            <failure></failure>\n          </" + name + ">\n";
}

// The value is the text shown in the reply, which can have fewer digits than the stored row:
// 1.23456789 in the row is read as 1.23457.
std::string Read(const std::string &name, const std::string &value)
{
    return "          <" + name + ">\n            <success/>\n            <value>" + value + "</value>\n          </" +
           name + ">\n";
}

std::string NotRead(const std::string &name)
{
    return "          <" + name + ">\n            <failure>Unable to retrieve requested data</failure>\n          </" +
           name + ">\n";
}

class InstrumentProbeData : public TProtocolFixture {
protected:
    // The base fixture is constructed before this body runs, so the factories are installed on top
    // of its setup and are in place before a test sends its first command.
    InstrumentProbeData() { TConfiguration::Instance()->GetCommand()->Install(TXmlCommandFactories::Rows); }

    // Puts all the modules into a single command element, so a request with several modules still
    // gives one result block and one success flag. An empty modules string gives a command with no
    // content.
    std::string Command(const std::string &type, const std::string &modules, bool *result)
    {
        return Run(AsAdministrator("<command type='" + type + "'>" + modules + "</command>"), result);
    }

    // Reads the row directly from the security database, so a test can compare the stored text
    // with what the reply shows. The marker keeps a row that does not exist apart from a row that
    // holds an empty text.
    std::string Row(const std::string &name)
    {
        std::string value;
        if (!Security()->GetDataValue(name, value))
            return "(missing)";
        return value;
    }

    // Changes rows behind the commands' back over a second connection to the same database file.
    // It returns void because ASSERT_EQ leaves the function with a plain return; a failed open
    // therefore ends this helper but not the test that called it.
    void Execute(const std::string &sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(SecurityPath().c_str(), &db), SQLITE_OK);
        // Waits up to two seconds for a lock held by another connection to the file, where the
        // statement would otherwise fail at once with a busy error.
        sqlite3_busy_timeout(db, 2000);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // SQLite allocates the message, so it has to be released with sqlite3_free, and only after
        // the expectation above has printed it. On success the pointer is still null and the call
        // does nothing.
        sqlite3_free(error);
        sqlite3_close(db);
    }
};

// The two precisions show up in the same values. With sixteen digits 0.1 stays "0.1" in its row,
// where seventeen would give 0.10000000000000001; with six digits 1234567 is shown as 1.23457e+06
// although its row still holds 1234567.
TEST_F(InstrumentProbeData, ValuesAreStoredWithSixteenDigitsAndShownWithSix)
{
    bool result = false;
    EXPECT_EQ(Command("set_instrument_probe_data",
                      "<module handle='1'><instrument_probe channel='2'><scale>0.1</scale></instrument_probe>"
                      "<instrument_probe channel='3'><offset>1.23456789</offset></instrument_probe>"
                      "<instrument_probe channel='9'><scale>1234567</scale><offset>0.000125</offset>"
                      "</instrument_probe></module>",
                      &result),
              ProbeDataReply("set_instrument_probe_data",
                             ProbeDataModule(1, Probe(2, Stored("scale")) + Probe(3, Stored("offset")) +
                                                    Probe(9, Stored("scale") + Stored("offset")))));
    EXPECT_TRUE(result);
    EXPECT_EQ(Row("InstrumentProbeScale2"), "0.1");
    EXPECT_EQ(Row("InstrumentProbeOffset3"), "1.23456789");
    EXPECT_EQ(Row("InstrumentProbeScale9"), "1234567");
    EXPECT_EQ(Row("InstrumentProbeOffset9"), "0.000125");
    EXPECT_EQ(Row("InstrumentProbeOffset2"), "0") << "untouched";

    // Channels 2 and 3 answer with four values, channel 9 with scale and offset only. Values that
    // were never set show the default rows: scale 1 and offset 0.
    EXPECT_EQ(Command("get_instrument_probe_data",
                      "<module handle='1'><instrument_probe channel='2'/><instrument_probe channel='3'/>"
                      "<instrument_probe channel='9'/></module>",
                      &result),
              ProbeDataReply(
                  "get_instrument_probe_data",
                  ProbeDataModule(1, Probe(2, Read("scale", "0.1") + Read("offset", "0") +
                                                  Read("transient_scale", "1") + Read("transient_offset", "0")) +
                                         Probe(3, Read("scale", "1") + Read("offset", "1.23457") +
                                                      Read("transient_scale", "1") + Read("transient_offset", "0")) +
                                         Probe(9, Read("scale", "1.23457e+06") + Read("offset", "0.000125")))));
    EXPECT_TRUE(result);
}

// The failure concerns one value, not the probe. Scale 2 of channel 5 is stored before the
// transient scale of the same probe fails, yet that one failure turns the whole command false and
// adds the stop line.
TEST_F(InstrumentProbeData, ATransientValueWithoutATransientInputFailsTheCommand)
{
    bool result = true;
    const std::string reply =
        Command("set_instrument_probe_data",
                "<module handle='0'><instrument_probe channel='1'><transient_offset>0.5</transient_offset>"
                "</instrument_probe><instrument_probe channel='5'><scale>2</scale>"
                "<transient_scale>3</transient_scale></instrument_probe></module>",
                &result);
    EXPECT_EQ(reply, ProbeDataReply("set_instrument_probe_data",
                           ProbeDataModule(0, Probe(1, Stored("transient_offset")) +
                                         Probe(5, Stored("scale") + NotStored("transient_scale"))),
                           true));
    EXPECT_FALSE(result);
    // The row of a transient value has Lo in front of the channel number, unlike the plain scale
    // and offset rows.
    EXPECT_EQ(Row("InstrumentProbeTransientOffsetLo1"), "0.5");
    EXPECT_EQ(Row("InstrumentProbeScale5"), "2") << "the other values are still stored";
    EXPECT_EQ(Row("InstrumentProbeTransientScale5"), "(missing)");
}

TEST_F(InstrumentProbeData, MissingRowsFailTheirValuesOnly)
{
    // Channel 16 has no rows: an empty failure element, and the set stops.
    bool result = true;
    // The failing channel 16 comes first on purpose of order: channel 4 after it is still written,
    // so a missing row does not end the loop over the probes.
    EXPECT_EQ(Command("set_instrument_probe_data",
                      "<module handle='0'><instrument_probe channel='16'><offset>1</offset></instrument_probe>"
                      "<instrument_probe channel='4'><offset>4</offset></instrument_probe></module>",
                      &result),
              ProbeDataReply("set_instrument_probe_data",
                             ProbeDataModule(0, Probe(16, NotStored("offset")) + Probe(4, Stored("offset"))), true));
    EXPECT_FALSE(result);
    EXPECT_EQ(Row("InstrumentProbeOffset16"), "(missing)") << "no row is created";
    EXPECT_EQ(Row("InstrumentProbeOffset4"), "4");

    // One row is removed and another gets a text that is not a number. Both read back as the same
    // failure, while the intact value beside each is still returned. The reply keeps the order of
    // the request, 7 before 6.
    Execute("DELETE FROM Data WHERE Name = 'InstrumentProbeOffset7'");
    Execute("UPDATE Data SET Value = 'x' WHERE Name = 'InstrumentProbeScale6'");
    EXPECT_EQ(Command("get_instrument_probe_data",
                      "<module handle='0'><instrument_probe channel='7'/><instrument_probe channel='6'/></module>",
                      &result),
              ProbeDataReply("get_instrument_probe_data",
                    ProbeDataModule(0, Probe(7, Read("scale", "1") + NotRead("offset")) +
                                  Probe(6, NotRead("scale") + Read("offset", "0"))),
                    true));
    EXPECT_FALSE(result);
}

TEST_F(InstrumentProbeData, RecordsAreNumberedOverModulesAndGapsAreDefaults)
{
    // The second module's record keeps its handle; the reply shows the
    // first record's. A probe without a channel is channel 0.
    bool result = false;
    // All three probes appear under handle 3 in request order: channel 1, channel 0, channel 1
    // again. They are applied in that order too, so channel 1 first gets 5 and ends with 7.
    EXPECT_EQ(Command("set_instrument_probe_data",
                      "<module handle='3'><instrument_probe channel='1'><scale>5</scale></instrument_probe></module>"
                      "<module handle='4'><instrument_probe><scale>6</scale></instrument_probe>"
                      "<instrument_probe channel='1'><scale>7</scale></instrument_probe></module>",
                      &result),
              ProbeDataReply("set_instrument_probe_data",
                             ProbeDataModule(3, Probe(1, Stored("scale")) + Probe(0, Stored("scale")) +
                                                    Probe(1, Stored("scale")))));
    EXPECT_TRUE(result);
    EXPECT_EQ(Row("InstrumentProbeScale1"), "7") << "the later value wins";
    EXPECT_EQ(Row("InstrumentProbeScale0"), "6");

    // No probe at all: one empty default record, four warnings for a get.
    EXPECT_EQ(Command("set_instrument_probe_data", "<module handle='2'/>", &result),
              ProbeDataReply("set_instrument_probe_data", ProbeDataModule(0, Probe(0, ""))));
    EXPECT_TRUE(result);
    EXPECT_EQ(Command("get_instrument_probe_data", "", &result),
              ProbeDataReply("get_instrument_probe_data", ProbeDataModule(0, Probe(0, ""))));
    // The searched text starts with the command's name, so the set just before does not count. The
    // escape sequences are the terminal colours around the message and are part of the logged
    // line.
    EXPECT_EQ(Log.Count("get_instrument_probe_data|WARN|\033[36mData not valid\033[0;39m"), 4);
}

} // namespace
