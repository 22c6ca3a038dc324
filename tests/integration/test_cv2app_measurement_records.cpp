// A measurement defined, started and stopped by command sets over TCP, on
// the daemon's simulated recorder, then its records listed and downloaded
// as the PC does: the record list, the binary and the XML data, and the
// stored dips.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "recorder_clock_view.h"

namespace {

const int DipPeriod = 20;
const double Fundamental = 230.0;
const double Fifth = 11.5;  // 5 % of the fundamental on input 1

// Inputs 0 to 2 at 230 V / 50 Hz, input 1 with 5 % of the 5th harmonic,
// input 0 dipping to 50 % for 100 ms every 20 s; at 20 times real time.
std::string DipsAndFifthScenario()
{
    std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
    for (int input = 0; input < 3; ++input) {
        text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
        if (input == 1)
            text += "harmonic = 5 11.5 0\n";
        if (input == 0)
            for (int second = DipPeriod; second <= 3600; second += DipPeriod)
                text += "dip = " + std::to_string(second) + "s 100ms 50%\n";
    }
    return text;
}

std::string VoltagesAndFifthDefinition()
{
    std::string text = "<command type='register_interconnection_table'><mask>7</mask><dc_mask>0</dc_mask>"
                       "<channels>3</channels><offsets><value id='0'>0</value><value id='1'>0</value>"
                       "<value id='2'>0</value></offsets><matrix>";
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            text += "<value row='" + std::to_string(row) + "' col='" + std::to_string(col) + "'>" +
                    (row == col ? "0.02" : "0") + "</value>";
    text += "</matrix></command>\n"
            "<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>\n"
            "<command type='request_capability'>";
    for (int channel = 0; channel < 3; ++channel)
        text += "<capability><type>3</type><channel>" + std::to_string(channel) +
                "</channel><flags>2</flags><size><samples>100</samples></size><database><collection>U</collection>"
                "<entity>" + std::to_string(channel) + "</entity></database></capability>";
    text += "<capability><type>56</type><channel>1</channel><flags>2</flags><subindex><value id='0'>5</value>"
            "</subindex><size><samples>100</samples></size><database><collection>H</collection><entity>1</entity>"
            "</database></capability></command>\n"
            "<command type='request_trigger'><trigger><type>0</type><channel>0</channel><capability>1</capability>"
            "<notify>6</notify><dsi><level>0.9</level><hysteresis>2</hysteresis><rated>230</rated></dsi>"
            "<database><collection>dips</collection><entity>0</entity></database></trigger></command>\n";
    return text;
}

std::string AsAdministrator(const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
}

std::string GridMeasurement()
{
    return "<measurement><name>grid</name><version>1</version></measurement>";
}

// The tolerance of a harmonic amplitude read from quantised samples (one
// count is 1/50 V), as the daemon's harmonics tests bound it.
double QuantisedTolerance(double amplitude, int bins)
{
    const double step = 1.0 / 50.0;
    const double noisePerBin = 2.0 * (step * step / 12.0) / 2048.0 * 2.0;
    return std::max(1e-5 * amplitude, 4.0 * std::sqrt(bins * noisePerBin));
}

double At(const Cv2appRecord &record)
{
    return record.time();
}

// The times of the dips that the 200 ms values of input 0 show (a value
// below 229 V; a dip may lower two).
std::vector<double> Dips(const std::vector<Cv2appRecord> &records)
{
    std::vector<double> dips;
    for (const Cv2appRecord &record : records)
        if (record.entity == 0 && record.value < 229 && (dips.empty() || At(record) - dips.back() > 1))
            dips.push_back(At(record));
    return dips;
}

// Whether `time` lies in a gap of an entity's records that the value after
// it marks as lost values: what happened there, none of them can show.
bool InAMarkedGap(const std::vector<Cv2appRecord> &records, int entity, double time)
{
    const Cv2appRecord *before = nullptr;
    for (const Cv2appRecord &record : records) {
        if (record.entity != entity)
            continue;
        if (before != nullptr && (record.status & Cv2appProcess::LostValueBit) != 0 && At(*before) < time &&
            time < At(record))
            return true;
        before = &record;
    }
    return false;
}

bool NearOneOf(const std::vector<double> &dips, double time)
{
    for (double dip : dips)
        if (std::fabs(time - dip) < 0.5)
            return true;
    return false;
}

class Cv2appMeasurementRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{DipsAndFifthScenario(), "20"});
        Cv2appOptions options;
        options.file_storage = true;
        options.share_simulator = true;
        App = std::make_unique<Cv2appProcess>(Daemon.get(), options);
        ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
    }
    void TearDown() override
    {
        if (App && App->running()) {
            App->signal(SIGTERM);
            EXPECT_EQ(App->wait_exit(), 0);
        }
    }

    Cv2appReply Send(const std::string &commands) { return App->send(AsAdministrator(commands), 0, "127.0.0.1", 60000); }

    std::string Sql(const std::string &statement) { return Cv2appProcess::sql(App->path("data.db"), statement); }

    std::size_t StoredSamples(int entity, const char *collection)
    {
        struct stat info;
        const std::string file = App->path(std::string("files/grid_1_") + collection + "_" + std::to_string(entity) + ".bin");
        return stat(file.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) / 20 : 0;
    }

    std::unique_ptr<DaemonProcess> Daemon;
    std::unique_ptr<Cv2appProcess> App;
};

TEST_F(Cv2appMeasurementRecords, ADefinedStartedAndStoppedRunIsListedAndDownloadedAsStored)
{
    Cv2appReply reply = Send("<command type='set_measurement'><measurement><name>grid</name>"
                             "<description>three voltages</description><data><![CDATA[" +
                             VoltagesAndFifthDefinition() + "]]></data></measurement></command>");
    ASSERT_NE(reply.text.find("      <success/>\n      <measurement>\n        <name>grid</name>\n"
                              "        <version>1</version>\n"),
              std::string::npos)
        << reply.text;
    reply = Send("<command type='start_measurement'>" + GridMeasurement() + "</command>");
    // The run bit and the trigger came before the answer, so every dip from
    // the blackout after the recorder's time read now on is triggered; half
    // a second more covers a dip's 200-ms value that begins before the dip.
    const RecorderClockView clock(*Daemon);
    const double watched = clock.now() + DaemonProcess::TriggerBlackout + 0.5;
    // The start's own reply ends with a closing tag of its own: the client
    // splits the document there.
    const std::string start = reply.text + reply.binary;
    const std::size_t extra = start.find("        <version>1</version>\n        <description></description>\n"
                                              "        <extra>\n<command_set_result>");
    ASSERT_NE(extra, std::string::npos) << start;
    ASSERT_NE(start.find("</command_set_result>\n        </extra>\n      </measurement>\n      <success/>\n", extra),
              std::string::npos)
        << start;
    // Two minutes of the recorder's time, with five dips after the trigger
    // watched (later on a loaded machine).
    for (int waited = 0;
         waited < 60000 && (StoredSamples(0, "U") < 600 || clock.now() < watched + 5 * DipPeriod); waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(StoredSamples(0, "U"), 600u) << App->log();
    reply = Send("<command type='stop_measurement'>" + GridMeasurement() + "</command>");
    ASSERT_NE(reply.text.find("      <success/>\n      <measurement>\n        <name>grid</name>\n"
                              "        <version>1</version>\n        <description>three voltages</description>\n"),
              std::string::npos)
        << reply.text;
    const int started = std::stoi(Sql("SELECT StartTime FROM Measurement WHERE Name='grid'"));
    const int stopped = std::stoi(Sql("SELECT StopTime FROM Measurement WHERE Name='grid'"));
    ASSERT_GT(stopped, started + 100);

    // The record list: H before U; the sizes of an entity's records add up
    // to the samples of its file.
    reply = Send("<command type='get_capability_record_list'>" + GridMeasurement() +
                 "<collection><name>U</name></collection><collection><name>H</name></collection></command>");
    const std::size_t h = reply.text.find("      <collection id='0'>\n        <name>H</name>\n");
    const std::size_t u = reply.text.find("      <collection id='1'>\n        <name>U</name>\n");
    ASSERT_TRUE(h != std::string::npos && u != std::string::npos && h < u) << reply.text;
    std::map<std::string, std::size_t> sizes;
    const std::regex entity("<entity id='\\d+' number='(\\d+)'>|<size>(\\d+)</size>");
    std::string current;
    for (std::sregex_iterator at(reply.text.begin(), reply.text.end(), entity), end; at != end; ++at) {
        if ((*at)[1].matched)
            current = (static_cast<std::size_t>(at->position()) < u ? "H" : "U") + (*at)[1].str();
        else
            sizes[current] += std::stoul((*at)[2].str());
    }
    // Index rows are kept only for the capabilities stored with entity 1
    // (request_capability gives the others a saver without index rows), so
    // those are the entities listed.
    ASSERT_EQ(sizes.size(), 2u) << reply.text;
    EXPECT_EQ(sizes["H1"], StoredSamples(1, "H"));
    EXPECT_EQ(sizes["U1"], StoredSamples(1, "U"));

    // The binary download over the run's window, then the same in XML.
    const std::string window = "<time><begin><seconds>" + std::to_string(started) +
                               "</seconds></begin><end><seconds>" + std::to_string(stopped) +
                               "</seconds></end></time>";
    const std::string data = GridMeasurement() + window +
                             "<collection id='0'><name>U</name></collection>"
                             "<collection id='1'><name>H</name></collection></command>";
    reply = Send("<command type='get_capability_record_data'><reply_type>binary_xml</reply_type>" + data);
    ASSERT_TRUE(reply.complete);
    const std::vector<std::vector<Cv2appRecord>> groups = Cv2appProcess::record_groups(reply.binary);
    ASSERT_EQ(groups.size(), 2u) << reply.text;
    const double combined = std::sqrt(Fundamental * Fundamental + Fifth * Fifth);
    const struct {
        std::size_t group;
        int entity;
        double expected;
        double tolerance;
    } series[] = {
        {0, 0, Fundamental, 230 * 2e-5},
        {0, 1, combined, 230 * 2e-5},
        {0, 2, Fundamental, 230 * 2e-5},
        {1, 1, Fifth, QuantisedTolerance(Fifth, 3)},
    };
    const std::vector<double> dips = Dips(groups[0]);
    // The span of input 0's downloaded values.
    double firstValue = 0, lastValue = 0;
    for (const Cv2appRecord &record : groups[0])
        if (record.entity == 0) {
            firstValue = firstValue == 0 ? At(record) : std::min(firstValue, At(record));
            lastValue = std::max(lastValue, At(record));
        }
    std::vector<std::vector<double>> binaryValues;
    std::size_t positions[2] = {0, 0};
    for (const auto &item : series) {
        std::size_t &at = positions[item.group];
        const std::vector<Cv2appRecord> &group = groups[item.group];
        std::vector<double> values;
        for (; at < group.size() && group[at].entity == item.entity; ++at) {
            const Cv2appRecord &record = group[at];
            values.push_back(record.value);
            EXPECT_GE(At(record), started);
            EXPECT_LE(At(record), stopped + 1.0);
            // A gap of whole steps only before a value with the lost-value
            // bit, and that bit only after a gap.
            if (values.size() > 1) {
                const double step = At(record) - At(group[at - 1]);
                if ((record.status & Cv2appProcess::LostValueBit) == 0) {
                    EXPECT_NEAR(step, 0.2, 1e-6) << item.entity << " " << at << ": a gap without the lost-value bit";
                } else {
                    EXPECT_GT(step, 0.3) << item.entity << " " << at << ": the lost-value bit without a gap";
                    EXPECT_NEAR(step / 0.2, std::round(step / 0.2), 1e-5) << item.entity << " " << at;
                }
            }
            if (!(item.group == 0 && item.entity == 0 && NearOneOf(dips, At(record)))) {
                EXPECT_NEAR(record.value, item.expected, item.tolerance) << item.group << "/" << item.entity;
            }
        }
        EXPECT_GE(values.size(), 500u) << item.group << "/" << item.entity;
        binaryValues.push_back(values);
    }
    EXPECT_EQ(positions[0], groups[0].size());
    EXPECT_EQ(positions[1], groups[1].size());
    reply = Send("<command type='get_capability_record_data'><reply_type>xml</reply_type>" + data);
    const std::regex valueLines("<value>([^<]*)</value>");
    std::vector<std::vector<double>> xmlValues;
    for (std::sregex_iterator it(reply.text.begin(), reply.text.end(), valueLines), end; it != end; ++it) {
        std::istringstream in((*it)[1].str());
        std::vector<double> values;
        for (double value; in >> value;)
            values.push_back(value);
        xmlValues.push_back(values);
    }
    ASSERT_EQ(xmlValues.size(), binaryValues.size()) << reply.text.substr(0, 3000);
    for (std::size_t s = 0; s < xmlValues.size(); ++s) {
        ASSERT_EQ(xmlValues[s].size(), binaryValues[s].size()) << s;
        for (std::size_t i = 0; i < xmlValues[s].size(); ++i)
            ASSERT_NEAR(xmlValues[s][i], binaryValues[s][i], std::fabs(binaryValues[s][i]) * 5e-6) << s << " " << i;
    }

    // The dips between the run's start and stop, each as its start and end
    // event on entity 0, channel 0.
    reply = Send("<command type='get_trigger_record_data'>" + GridMeasurement() + "<collection><name>dips</name>" +
                 window + "</collection></command>");
    EXPECT_EQ(reply.text.find("<success/>"), std::string::npos);
    const std::regex event("<number>(-?\\d+)</number>\\s*<value>([^<]*)</value>\\s*<flags>(\\d+)</flags>\\s*<time>"
                           "\\s*<begin>\\s*<seconds>(\\d+)</seconds>\\s*<nanoseconds>(\\d+)</nanoseconds>\\s*</begin>"
                           "\\s*<end>\\s*<seconds>(\\d+)</seconds>\\s*<nanoseconds>(\\d+)</nanoseconds>");
    std::map<std::size_t, int> eventsPerDip;
    // A dip the run saw whole: one that began ten seconds after the start
    // and after the trigger watched (the trigger comes up a moment after the
    // run's first values, some real seconds on a loaded machine, and the
    // dips lie at their scenario times, wherever the start fell) and ended a
    // second before the stop.
    auto seenWhole = [&](double dip) { return dip > std::max(started + 10.0, watched) && dip < stopped - 1; };
    for (std::sregex_iterator it(reply.text.begin(), reply.text.end(), event), end; it != end; ++it) {
        EXPECT_EQ((*it)[1].str(), "0");
        const bool isEnd = (std::stoi((*it)[3].str()) & 8) != 0;
        const double value = std::stod((*it)[2].str());
        const double begin = std::stoi((*it)[4].str()) + std::stoi((*it)[5].str()) * 1e-9;
        const double finish = std::stoi((*it)[6].str()) + std::stoi((*it)[7].str()) * 1e-9;
        EXPECT_TRUE(begin >= started && begin <= stopped + 1) << begin;
        std::size_t which = 0;
        while (which < dips.size() && std::fabs(begin - dips[which]) >= 0.5)
            ++which;
        // A dip at the download window's edge may have its event downloaded
        // without the 200-ms value that holds it (the window ends at the
        // stop's whole second): an event needs a dip where input 0's values
        // reach, unless they mark the values there as lost.
        const bool shownByValues =
            begin >= firstValue - 0.2 && begin <= lastValue && !InAMarkedGap(groups[0], 0, begin);
        EXPECT_TRUE(which < dips.size() || !shownByValues)
            << "an event at " << std::to_string(begin) << " without a dip (values from "
            << std::to_string(firstValue) << " to " << std::to_string(lastValue) << ")";
        ++eventsPerDip[which];
        if (which >= dips.size() || !seenWhole(dips[which]))
            continue;
        // An end carries the dip's residual (115 V squared) and its length;
        // a start may carry the half cycle straddling the dip's begin.
        if (isEnd) {
            EXPECT_NEAR(value, 13225.0, 13225.0 * 2e-4);
            EXPECT_NEAR(finish - begin, 0.110, 0.015) << begin;
        } else {
            EXPECT_GE(value, 13225.0 * (1 - 2e-4));
            EXPECT_LE(value, (52900.0 + 13225.0) / 2 * (1 + 2e-4));
        }
    }
    // Every dip that the run saw whole is there with its start and end
    // event, and no other.
    int whole = 0;
    for (std::size_t d = 0; d < dips.size(); ++d)
        if (seenWhole(dips[d])) {
            ++whole;
            EXPECT_EQ(eventsPerDip[d], 2) << "dip at " << std::to_string(dips[d]);
        }
    EXPECT_GE(whole, 4);
}

}  // namespace
