// read_ and write_sensor_id against the simulated recorder's probe
// EEPROMs (64-byte areas; channel 3 holds "bad text", channel 4 is blank):
// texts written as received, the pattern check on reading, the sensors a
// request addresses (no gap is read, written or reported) and the index
// bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TProtocolFixture.h"
#include "configuration/TConfiguration.h"
#include "pqdev.h"
#include "protocol/server/xml/TXmlCommandFactories.h"

namespace {

// Each test sends a command through the fixture and compares the whole reply with one built from
// the string pieces below, nested as reply, module, sensor and lines, so changed wording or
// indentation fails here too. The SensorId constructor gives the simulated recorder a fresh folder
// of its own through PQ_ROOT. Area then reads the EEPROM files in that folder directly, which
// checks a write apart from what the reply claims. The result flag and the stop line go together:
// one sensor that succeeds is enough for true and no stop line.
const std::string SensorIdHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string SensorIdStopLine =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";
const std::string ReadFailure = "          <failure>Unable to get sensor id or string is not well formed</failure>\n";
const std::string WriteFailure = "          <failure>Unable to write sensor id string</failure>\n";
const std::string Written = "          <success/>\n";

// Pass stopped as true where no sensor of the command succeeded; the set then ends with the stop
// line.
std::string SensorIdReply(const std::string &type, const std::string &modules, bool stopped = false)
{
    return SensorIdHeader + "  <command type='" + type + "'>\n    <result>\n" + modules +
           "    </result>\n  </command>\n" + (stopped ? SensorIdStopLine : "") + "</command_set_result>";
}

std::string SensorIdModule(int handle, const std::string &sensors)
{
    return "      <module handle='" + std::to_string(handle) + "'>\n" + sensors + "      </module>\n";
}

std::string Sensor(int channel, const std::string &lines)
{
    return "        <sensor channel='" + std::to_string(channel) + "'>\n" + lines + "        </sensor>\n";
}

// The text goes in as it is, trailing blanks included and without XML escaping, so use it only for
// texts free of markup characters.
std::string Text(const std::string &text)
{
    return "          <success/>\n          <text>" + text + "</text>\n";
}

class SensorId : public TProtocolFixture {
protected:
    SensorId()
    {
        TConfiguration::Instance()->GetCommand()->Install(TXmlCommandFactories::Rows);
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/sensor_id_XXXXXX";
        EXPECT_NE(mkdtemp(folder), nullptr);
        Root = folder;
        // Set before the simulator is reset and loaded, because Area looks for the EEPROM files
        // below this root.
        setenv("PQ_ROOT", Root.c_str(), 1);
        unsetenv("PQ_SIM");
        pqdev_sim_reset();
        // Starts empty so that the failure message below prints a valid string even if nothing was
        // written to it.
        char error[512] = "";
        EXPECT_EQ(pqdev_sim_load_text("sensors", "[recorder]\ninputs = 8\n[eeprom]\nsize = 64\narea 3 = bad text\n",
                                      error, sizeof error),
                  0)
            << error;
    }
    ~SensorId() override
    {
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
        std::filesystem::remove_all(Root);
    }

    // Gives the raw bytes of one channel's file. A file that does not exist gives an empty string
    // and no failure, so a comparison with an earlier Area also holds when neither call found a
    // file.
    std::string Area(int channel)
    {
        std::ifstream in(Root + "/tmp/pq_sim/eeprom.0." + std::to_string(channel), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string Command(const std::string &type, const std::string &modules, bool *result = nullptr)
    {
        return Run(AsAdministrator("<command type='" + type + "'>" + modules + "</command>"), result);
    }

    // Both ends are included: 0 to 7 asks for eight sensors, 2 to 2 for one.
    std::string ReadChannels(int first, int last, bool *result = nullptr)
    {
        std::string sensors;
        for (int channel = first; channel <= last; ++channel)
            sensors += "<sensor channel='" + std::to_string(channel) + "'/>";
        return Command("read_sensor_id", "<module handle='0'>" + sensors + "</module>", result);
    }

    std::string Root;
};

TEST_F(SensorId, AWrittenTextReadsBackAndBadOrBlankAreasFail)
{
    const std::string text = "PRB1 S123 RNG1 1.0V/V";
    // 21 characters of text and 107 blanks make 128, twice the size of an area. The 64 bytes that
    // remain are the text and 43 blanks, and reading returns those blanks too.
    const std::string padded = text + std::string(128 - text.size(), ' ');
    bool result = false;
    EXPECT_EQ(Command("write_sensor_id",
                      "<module handle='0'><sensor channel='2'><text>" + padded + "</text></sensor></module>", &result),
              SensorIdReply("write_sensor_id", SensorIdModule(0, Sensor(2, Written))));
    EXPECT_TRUE(result);
    EXPECT_EQ(Area(2), padded.substr(0, 64)) << "the area keeps its first 64 bytes";

    std::string expected;
    for (int channel = 0; channel <= 7; ++channel)
        expected += Sensor(channel, channel == 2 ? Text(padded.substr(0, 64)) : ReadFailure);
    EXPECT_EQ(ReadChannels(0, 7, &result), SensorIdReply("read_sensor_id", SensorIdModule(0, expected)));
    EXPECT_TRUE(result) << "one sensor gave a text";
    // Seven of the eight channels fail, yet the line is logged once: a blank area fails without
    // it.
    EXPECT_EQ(Log.Count("read_sensor_id|ERROR|\033[35mThe probe string is not well formed"), 1) << "bad text";

    // 128 blanks are written as they are and read back as not well formed.
    EXPECT_EQ(Command("write_sensor_id", "<module handle='0'><sensor channel='2'><text>" + std::string(128, ' ') +
                                             "</text></sensor></module>"),
              SensorIdReply("write_sensor_id", SensorIdModule(0, Sensor(2, Written))));
    EXPECT_EQ(Area(2), std::string(64, ' '));
    // The only sensor addressed fails, so this time the result is false and the stop line follows.
    EXPECT_EQ(ReadChannels(2, 2, &result),
              SensorIdReply("read_sensor_id", SensorIdModule(0, Sensor(2, ReadFailure)), true));
    EXPECT_FALSE(result);
}

TEST_F(SensorId, OnlyAddressedSensorsAreTouchedAndIndexesAreBounded)
{
    // Taken before the write, since channel 0 is what a missing channel is reported as and a stray
    // write would land there.
    const std::string before0 = Area(0);
    // Ids leave holes before sensor 5 and the second module's sensor; a
    // text without a channel is not written; ids of 64 are refused.
    bool result = false;
    // Channels 1 and 6 are written, and these two successes make the result true. Channel 5 fails
    // through its module's id of 64, although its own id 0 is in range. The second module names no
    // handle and is answered as handle 0.
    EXPECT_EQ(Command("write_sensor_id",
                      "<module handle='0'><sensor id='5' channel='1'><text>PRB2 A 1 1V/V</text></sensor>"
                      "<sensor><text>PRB3 B 2 2V/V</text></sensor></module>"
                      "<module><sensor id='9' channel='6'><text>PRB4 C 3 3V/V</text></sensor>"
                      "<sensor id='64' channel='7'><text>PRB5 D 4 4V/V</text></sensor></module>"
                      "<module id='64' handle='0'><sensor id='0' channel='5'><text>X</text></sensor></module>",
                      &result),
              SensorIdReply("write_sensor_id", SensorIdModule(0, Sensor(1, Written) + Sensor(0, WriteFailure)) +
                                           SensorIdModule(0, Sensor(6, Written) + Sensor(7, WriteFailure)) +
                                           SensorIdModule(0, Sensor(5, WriteFailure))));
    EXPECT_TRUE(result);
    // The text is 13 characters long; only this start of the 64-byte area is compared.
    EXPECT_EQ(Area(1).substr(0, 13), "PRB2 A 1 1V/V");
    EXPECT_EQ(Area(6).substr(0, 13), "PRB4 C 3 3V/V");
    EXPECT_EQ(Area(0), before0) << "neither a gap nor a text without channel reaches channel 0";
    EXPECT_EQ(Area(7).find("PRB5"), std::string::npos);
    EXPECT_EQ(Area(5).find('X'), std::string::npos);

    // A read of one id far out and nothing else fails it alone.
    EXPECT_EQ(Command("read_sensor_id", "<module handle='0'><sensor id='64' channel='1'/></module>", &result),
              SensorIdReply("read_sensor_id", SensorIdModule(0, Sensor(1, ReadFailure)), true));
    EXPECT_FALSE(result);
    // No sensor at all: only the command's lines, and false.
    EXPECT_EQ(Command("read_sensor_id", "<module handle='0'/>", &result), SensorIdReply("read_sensor_id", "", true));
    EXPECT_FALSE(result);
}

} // namespace
