// The probe change handlee on a simulated recorder with probe EEPROMs and a
// daemon double that records what it is sent: the decision per channel, the
// interconnection table and transient configuration computed independently
// here, the transient divider, and the supervision's reaction to changed
// EEPROMs and refused writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TLogCapture.h"
#include "configuration/TConfiguration.h"
#include "handlers/TProbeChangeHandlee.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TTransientConfigurationData.h"
#include "protocol/client/devices/TEEPROM.h"
#include "sim_fixture.h"

namespace {

// What the handlee's daemon client was sent, over all clients made.
struct TSent {
    // Copies in the order of sending, so they can still be inspected after the client that
    // received them is gone.
    std::vector<TInterconnectionTableData> Tables;
    std::vector<TTransientConfigurationData> Transients;
    // The answers the daemon double gives; tests switch them to false to play a daemon that
    // refuses a write.
    bool AcceptTable = true;
    bool AcceptTransient = true;
};

// Keeps a plain pointer and owns nothing, so the TSent it writes to must outlive each client made
// by the factory.
class TRecordingDaemon : public TDummyIECDaemon {
public:
    explicit TRecordingDaemon(TSent *sent) : Sent(sent) {}
    bool WriteInterconnectionTable(const TInterconnectionTableData &table) override
    {
        // Recorded before answering, so a refused table can be inspected as well.
        Sent->Tables.push_back(table);
        return Sent->AcceptTable;
    }
    bool WriteTransientConfiguration(const TTransientConfigurationData &configuration) override
    {
        Sent->Transients.push_back(configuration);
        return Sent->AcceptTransient;
    }
    // This text has to turn up at the end of the handlee's messages about a refused write.
    std::string GetErrorString() override { return "refused"; }

private:
    TSent *Sent;
};

class ProbeChange : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The factory captures the fixture and hands out a new client at each call; all of them
        // write to the same Sent.
        TConfiguration::Instance()->SetIECDaemonFactory([this] { return new TRecordingDaemon(&Sent); });
    }
    void TearDown() override
    {
        // The configuration is a singleton that outlives the fixture, so the factory pointing to
        // this fixture must be taken out before the fixture goes.
        TConfiguration::Instance()->SetIECDaemonFactory(nullptr);
        SimTest::TearDown();
    }
    // A recorder of that many inputs with these EEPROM texts (empty: none).
    void Probes(unsigned inputs, const std::vector<std::string> &texts)
    {
        // For 2 inputs with the texts "C 1 AB 0.5A/V" and "", this gives inputs = 2, size = 64 and
        // the single line "area 0 = C 1 AB 0.5A/V".
        std::string scenario = "[recorder]\ninputs = " + std::to_string(inputs) + "\n[eeprom]\nsize = 64\n";
        for (size_t channel = 0; channel < texts.size(); ++channel)
            if (!texts[channel].empty())
                scenario += "area " + std::to_string(channel) + " = " + texts[channel] + "\n";
        Load(scenario);
    }

    TSent Sent;
    TLogCapture Capture;
};

TEST(ProbeChangeDivider, NearestDividerOfTheTransientClock)
{
    // The rows fit a target of 20000000 / rate - 1: a rate of 1000000 gives 19 and 100000 gives
    // 199. 3000000 gives about 5.67 yet must land on 3, so not every whole number is available as
    // a divider. Zero, negative and NaN rates must fall back to 1.
    struct {
        double Rate;
        int Divider;
    } const cases[] = {
        {1000000, 19},
        {3000000, 3},
        {20000000.0 / 3, 1},  // target exactly 2: the tie goes to the smaller
        {100000, 199},
        {0, 1},
        {-5, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Rate);
        EXPECT_EQ(TProbeChangeHandlee::ChooseTransientDivider(c.Rate), c.Divider);
    }
}

TEST(ProbeChangeDivider, TransientOffsetBetweenTheCalibrationPoints)
{
    // Linear between the two points: 0.1 + 0.2 / 9900000 * 900000 is about 0.11818.
    EXPECT_NEAR(TProbeChangeHandlee::TransientOffset(0.1, 0.3, 100000, 10000000, 1000000), 0.11818, 1e-5);
    // Equal calibration rates leave no span to divide by, so the low offset is used as it is.
    EXPECT_EQ(TProbeChangeHandlee::TransientOffset(0.1, 0.3, 5e5, 5e5, 1000000), 0.1);
    EXPECT_EQ(TProbeChangeHandlee::TransientOffset(0.1, 0.3, 0, std::numeric_limits<double>::infinity(), 1e6), 0.1);
}

// Channels: 0 AUTO with a probe (mandatory 0.001, "UTN" 0.002), 1 AUTO
// without, 2 the optional name, 3 both names, 4 a foreign range, 5 a ZANTO
// kind, 6 OFF, 7 no type (fewer types than channels) and no probe,
// 8 no type (an empty type fits no kind) and a factor of 0 (1.0 used).
TEST_F(ProbeChange, DecisionsTableAndTransientConfiguration)
{
    Probes(9, {"C 1 AB 0.001A/V UTN 0.002V/V", "", "C 1 AB 0.5A/V CD 0.25A/V", "C 1 AB 0.5A/V AB 0.25A/V",
               "C 1 AB 0.5A/V", "C 1 ZANTO-1 4A/V", "C 1 AB 2A/V", "", "C 1 EF 0A/V"});
    THardwareConfigurationData c;
    c.Mask = "1ff";
    c.DcMask = "0";
    c.Channels = 9;
    c.ProbeTypes = {"", "AUTO", "CD", "AB", "XY", "AUTO", "OFF"};
    for (int j = 0; j < 9; ++j) {
        // Each channel gets a different offset, so values swapped between channels would show.
        c.Offsets.push_back(0.5 + j);
        c.ProbeOffsets.push_back(0.25);
        c.Scales.push_back(2.0);
        c.ProbeScales.push_back(1.5);
        std::vector<double> row(9, 0.0);
        row[j] = 1.0;
        row.push_back(7.0);  // one column past Channels: cut
        c.Matrix.push_back(row);
    }
    c.Matrix.push_back({3.0});  // a short row past the scales: padded, scale 0
    c.TransientSampleRate = 1000000;
    c.TransientOffsetsLow = {0.1, 0.1, 0.1, 0.1};
    c.TransientOffsetsHigh = {0.3, 0.3, 0.3, 0.3};
    c.TransientScales = {1.0, 1.0, 1.0, 1.0};
    c.TransientFrequencyLow = 100000;
    c.TransientFrequencyHigh = 10000000;

    TProbeChangeHandlee handlee(c);
    ASSERT_TRUE(handlee.Initialize());
    // The channels with state 0, 1 and 6, are the unused ones. States 1 and 2 both count as used,
    // as the array below shows.
    const std::vector<int> states = {1, 0, 1, 1, 2, 2, 0, 1, 2};
    EXPECT_EQ(handlee.GetChannelStates(), states);
    // Used, and the probe factor each channel is measured with.
    const double used[] = {1, 0, 1, 1, 1, 1, 0, 1, 1};
    // Channel 2 asks for CD and gets the optional 0.25, not the mandatory 0.5. Channel 3 has AB
    // twice and the first, 0.5, wins. Channels without a usable factor get 1.0.
    const double factor[] = {0.001, 1.0, 0.25, 0.5, 0.5, 4.0, 1.0, 1.0, 1.0};
    ASSERT_EQ(Sent.Tables.size(), 1u);
    const TInterconnectionTableData &table = Sent.Tables[0];
    EXPECT_EQ(table.ChannelMask, "1ff");
    EXPECT_EQ(table.Channels, 9);
    ASSERT_EQ(table.Offsets.size(), 9u);
    // The matrix is sent flat, row after row: nine channel rows and the extra short one, each cut
    // or padded to nine columns.
    ASSERT_EQ(table.Matrix.size(), 10u * 9u);
    for (int j = 0; j < 9; ++j) {
        SCOPED_TRACE(j);
        EXPECT_DOUBLE_EQ(table.Offsets[j], (0.5 + j + 0.25) * used[j]);
        // Only the diagonal is set. Channel 2 gives 2.0 * 0.25 * 1.5 = 0.75, while the unused
        // channel 1 gives zeros throughout.
        for (int column = 0; column < 9; ++column)
            EXPECT_DOUBLE_EQ(table.Matrix[j * 9 + column], column == j ? 2.0 * factor[j] * 1.5 * used[j] : 0.0);
    }
    // The tenth row starts at 9 * 9 = 81. Its 3.0 has no scale to go with it, so it comes out as
    // 0.
    for (int column = 0; column < 9; ++column)
        EXPECT_EQ(table.Matrix[81 + column], 0.0);

    ASSERT_EQ(Sent.Transients.size(), 1u);
    const TTransientConfigurationData &transient = Sent.Transients[0];
    // What is sent as SampleRate is the divider chosen for 1000000, not the rate itself.
    EXPECT_EQ(transient.SampleRate, 19);
    const double offset = 0.1 + 0.2 / 9900000 * 900000;
    // Channel 0 takes its "UTN" factor here, not the mandatory 0.001, so its scale is 1.0 * 2.0 *
    // 0.002 = 0.004. The others have no such entry and use 1, and the probe scale of 1.5 plays no
    // part.
    const double transientFactor[] = {0.002, 1, 1, 1};
    ASSERT_EQ(transient.Offsets.size(), 4u);
    ASSERT_EQ(transient.Scales.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(transient.Offsets[j], offset * used[j], 1e-12);
        EXPECT_DOUBLE_EQ(transient.Scales[j], 1.0 * 2.0 * transientFactor[j] * used[j]);
    }
    EXPECT_EQ(Capture.Count("Probe [1] (user/detected/used/LED): \033[34mAUTO"), 1);
}

TEST_F(ProbeChange, ChangedEepromSendsAgainAndUnchangedSendsNothing)
{
    Probes(2, {"C 1 AB 0.5A/V", ""});
    THardwareConfigurationData c;
    c.Channels = 2;
    c.Offsets = {1.0, 1.0};
    c.Scales = {1.0, 1.0};
    c.ProbeScales = {1.0, 1.0};
    c.ProbeTypes = {"AUTO", "AUTO"};
    c.Matrix = {{1.0, 0.0}, {0.0, 1.0}};
    c.TransientSampleRate = 1000000;
    TProbeChangeHandlee handlee(c);
    ASSERT_TRUE(handlee.Initialize());
    EXPECT_TRUE(handlee.Action(0));
    EXPECT_EQ(Sent.Tables.size(), 1u) << "the same texts send nothing";
    // Gives the second channel a probe; until now it was AUTO with an empty EEPROM and thus
    // unused.
    ASSERT_TRUE(TEEPROM().WriteSensorString(0, 1, "C 1 AB 0.125A/V"));
    EXPECT_TRUE(handlee.Action(0));
    ASSERT_EQ(Sent.Tables.size(), 2u);
    // Index 3 is row 1, column 1 of the 2 by 2 matrix: 1.0 * 0.125 * 1.0.
    EXPECT_DOUBLE_EQ(Sent.Tables[1].Matrix[3], 0.125);
    // The new text must be remembered after sending, or each further Action would send the table
    // again.
    EXPECT_TRUE(handlee.Action(0));
    EXPECT_EQ(Sent.Tables.size(), 2u);
}

TEST_F(ProbeChange, RefusedTableKeepsTheHandleeAndRefusedTransientEndsIt)
{
    Probes(1, {"C 1 AB 0.5A/V"});
    THardwareConfigurationData c;
    c.Channels = 1;
    // This NaN and the infinity in the matrix test that values which are not finite go out as 0.
    c.Offsets = {std::numeric_limits<double>::quiet_NaN()};
    c.Scales = {1.0};
    c.Matrix = {{std::numeric_limits<double>::infinity()}};
    c.TransientOffsetsLow = {0.1};
    c.TransientScales = {1.0};
    {
        Sent.AcceptTable = false;
        TProbeChangeHandlee handlee(c);
        // A refused table is only logged: Initialize still succeeds and goes on to send the
        // transient configuration, as the checks below show.
        EXPECT_TRUE(handlee.Initialize());
        EXPECT_EQ(Capture.Count("Unable to register interconnection table: refused"), 1);
        EXPECT_EQ(Capture.Count("Setting of standard configuration failed."), 1);
        ASSERT_EQ(Sent.Tables.size(), 1u);
        EXPECT_EQ(Sent.Tables[0].Offsets, std::vector<double>{0.0}) << "no NaN is sent";
        EXPECT_EQ(Sent.Tables[0].Matrix, std::vector<double>{0.0}) << "no infinity is sent";
        ASSERT_EQ(Sent.Transients.size(), 1u);
        EXPECT_EQ(Sent.Transients[0].Offsets, std::vector<double>{0.1}) << "equal calibration rates";
    }
    Sent.AcceptTable = true;
    Sent.AcceptTransient = false;
    TProbeChangeHandlee handlee(c);
    // A refused transient configuration, in contrast, makes Initialize fail even though the table
    // was accepted.
    EXPECT_FALSE(handlee.Initialize());
    // The capture spans both handlees, so a count of 1 also shows that the first one did not log
    // this.
    EXPECT_EQ(Capture.Count("Unable to register transient configuration: refused"), 1);
    EXPECT_EQ(Capture.Count("Setting of transient configuration failed."), 1);
    EXPECT_FALSE(handlee.Active(nullptr));
}

}  // namespace
