// 200 ms power of a voltage and a shifted current measured by the daemon on
// the simulated recorder and read through the protocol. Expected values are
// the closed forms of u = 230 V and i = 10 A at +-30 degrees, within the
// int16 quantisation at 50 counts per volt and 2000 counts per ampere.
#include <cmath>
#include <memory>

#include "daemon_fixture.h"

namespace {

capability_spec_t PowerSpec(int32_t code, int32_t subidx1 = 0)
{
    capability_spec_t s{};
    s.ch = 0;
    s.cap = code;
    s.subidx0 = 1; // the current channel
    s.subidx1 = subidx1;
    s.bufsize = 1000;
    return s;
}

class DaemonPower : public MeasuringTest {
protected:
    // Input 0 the voltage on channel 0, input 1 the current on channel 1.
    void Start(double current_degrees) { Start(current_degrees, "3", 2, {1.0 / 50, 0.0, 0.0, 1.0 / 2000}); }

    void Start(double current_degrees, const std::string &mask, int32_t n, const std::vector<double> &weights)
    {
        Measurement m;
        m.scenario =
            corpus_scenario("voltage_and_shifted_current", {{"current_degrees", std::to_string(current_degrees)}});
        m.mask = mask;
        m.channels = n;
        m.weights = weights;
        StartMeasuring(m);
    }

    std::vector<data_t> ReadOldest(uint32_t id, int32_t count)
    {
        check_block_ids = true;
        DataBlock b = Read(id, ACC_OLDEST, count);
        EXPECT_EQ(b.samples.size(), static_cast<size_t>(count)) << "capability " << id;
        return b.samples;
    }
};

TEST_F(DaemonPower, ActiveReactiveAndApparentPowerOfAShiftedCurrent)
{
    struct Case {
        double current_degrees;
        double q;
    };
    const Case cases[] = {{-30.0, 1150.0}, {30.0, -1150.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current_degrees);
        Start(c.current_degrees);
        uint32_t p = Register(PowerSpec(19));
        uint32_t q = Register(PowerSpec(24));
        uint32_t s = Register(PowerSpec(29));
        uint32_t d = Register(PowerSpec(61));
        uint32_t cosphi = Register(PowerSpec(96, 1));
        const double expected_p = 2300.0 * std::cos(M_PI / 6);
        for (const data_t &v : ReadOldest(p, 3))
            EXPECT_NEAR(v.value, expected_p, expected_p * 1e-4);
        for (const data_t &v : ReadOldest(q, 3))
            EXPECT_NEAR(v.value, c.q, 1150.0 * 1e-4);
        std::vector<data_t> apparent = ReadOldest(s, 3);
        ASSERT_FALSE(apparent.empty());
        for (const data_t &v : apparent) {
            EXPECT_NEAR(v.value, 2300.0, 2300.0 * 1e-4);
            EXPECT_EQ(v.status & ~0x800u, 0u);
        }
        for (const data_t &v : ReadOldest(d, 3))
            EXPECT_LT(v.value, 2300.0 * 1e-3);
        for (const data_t &v : ReadOldest(cosphi, 3))
            EXPECT_NEAR(v.value, 0.866025, 1e-4);
        TearDown();
    }
}

TEST_F(DaemonPower, ThreeActivePowersSummedByTheirKey)
{
    // Channels 0..2 carry the voltage at 230, 115 and 460 V, channel 3 the
    // current lagging 30 degrees.
    Start(-30.0, "3", 4, {1.0 / 50, 1.0 / 100, 1.0 / 25, 0.0, 0.0, 0.0, 0.0, 1.0 / 2000});
    capability_spec_t sum{};
    sum.cap = 109;
    sum.ch = 7;
    sum.bufsize = 1000;
    uint32_t id = 0;
    EXPECT_EQ(client->register_capability(sum, &id), PQ_ERR_POWERSUM_COUNT);
    for (int32_t ch = 0; ch < 3; ch++) {
        capability_spec_t m = PowerSpec(19, 7);
        m.ch = ch;
        m.subidx0 = 3;
        Register(m);
    }
    uint32_t total = Register(sum);
    for (const data_t &v : ReadOldest(total, 3))
        EXPECT_NEAR(v.value, 805.0 * 10.0 * std::cos(M_PI / 6), 6971.0 * 1e-4);
}

} // namespace
