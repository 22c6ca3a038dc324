// The transient board through the running daemon on the simulated
// recorder in virtual time: the board is configured, a transient
// capability and trigger are registered, an impulse is injected on
// channel 2 at a board time ahead, and the pushed start and end events and
// the stored record are read over the daemon's socket.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "daemon_fixture.h"
#include "pqdev.h"
#include "trigger_client.h"

namespace {

constexpr int32_t kCapTransient = 50, kTrigTransient = 9;
// Four times real time: the start-up blackout takes 1 s, the lead 4 s.
const char *const kPace = "4";
constexpr int64_t kLeadNs = 16000000000LL;

int64_t Ns(timestamp_t t) { return static_cast<int64_t>(t.sec) * 1000000000LL + t.ns; }

// The simulated recorder's clock as the daemon sees it (the shared
// virtual clock of its simulator directory).
class SimulatorView {
public:
    explicit SimulatorView(const DaemonProcess &d) : dir_(d.dir())
    {
        setenv("PQ_ROOT", d.dir().c_str(), 1);
        setenv("PQ_SIM", (d.dir() + "/scenario").c_str(), 1);
        setenv("PQ_SIM_SPEED", d.speed().c_str(), 1);
        pqdev_sim_reset();
    }
    ~SimulatorView()
    {
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
        unsetenv("PQ_SIM");
        unsetenv("PQ_SIM_SPEED");
    }
    // Waits (real time) until the board's level register holds code.
    bool wait_for_level(const std::string &code, int timeout_ms) const
    {
        for (int waited = 0; waited < timeout_ms; waited += 5) {
            std::ifstream in(dir_ + "/tmp/pq_sim/state");
            std::string line;
            while (std::getline(in, line))
                if (line == "transient.level " + code)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    int64_t now() const
    {
        struct timespec ts;
        pqdev_clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    }

private:
    std::string dir_;
};

} // namespace

class DaemonTransient : public MainsTest {};

TEST_F(DaemonTransient, ImpulseOnChannelTwoIsRecordedWithItsEvents)
{
    // The board sees the impulses only (scale 0 counts per volt of the inputs).
    // The impulse must reach the board before the recorder's clock does: a
    // clock running flat out crossed a lead of 20 s during one slow write of
    // the simulator's state on a loaded machine, so it runs at a bounded pace.
    ASSERT_NO_FATAL_FAILURE(StartMains("transient_impulses_only", 0, kPace));
    DaemonClient &client = *this->client;
    capability_spec_t rms{};
    rms.cap = 3;
    rms.bufsize = 10;
    uint32_t rms_id = 0;
    ASSERT_EQ(client.register_capability(rms, &rms_id), 0);
    ASSERT_NO_FATAL_FAILURE(Run());

    // 500 ns samples, channel 2 in half counts.
    Request config;
    config.i32(CMD_WRITE_TN_CONFIG).i32(9);
    for (double v : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.5, 1.0})
        config.f64(v);
    client.send(config);
    ASSERT_EQ(client.receive_i32(), 0);
    capability_spec_t tn{};
    tn.cap = kCapTransient;
    tn.ch = 2;
    tn.bufsize = 1000;
    uint32_t cap = 0;
    ASSERT_EQ(client.register_capability(tn, &cap), 0);

    // Level 100 (200 counts), 100 us before the trigger, both events pushed.
    Request r;
    r.i32(CMD_WRITE_TRIGGER).i32(kTrigTransient).i32(2).i32(kCapTransient).i32(0x06).u32(0).i32(0).i32(0);
    r.i32(0).u32(0).i32(0).u32(0).i32(24).f64(100).f64(100e-6).f64(0);
    client.send(r);
    ASSERT_EQ(client.receive_i32(), 0);
    uint32_t trig = static_cast<uint32_t>(client.receive_i32());

    // Once the board is armed (after the 4 s start-up blackout), 1000
    // counts for 50 us, 4 s of real time ahead.
    SimulatorView sim(*daemon);
    ASSERT_TRUE(sim.wait_for_level("100", 60000));
    int64_t at = sim.now() + kLeadNs;
    ASSERT_EQ(pqdev_sim_board_impulse(2, at, 1000, 50e-6, 1), 0);
    ASSERT_GT(at - sim.now(), 0) << "the clock passed the impulse while it was injected";
    uint32_t start_id = static_cast<uint32_t>(client.receive_i32(60000));
    uint32_t end_id = static_cast<uint32_t>(client.receive_i32(10000));

    TriggerEvent start = read_event(&client, start_id, true);
    ASSERT_EQ(start.status, 0);
    EXPECT_EQ(start.type, kTrigTransient);
    EXPECT_EQ(start.trigid, static_cast<int32_t>(trig));
    EXPECT_EQ(start.flags, 0x04u);
    EXPECT_EQ(start.eventid, static_cast<int32_t>(end_id));
    EXPECT_NEAR(static_cast<double>(Ns(start.time) - at), 0.0, 500.0);
    TriggerEvent end = read_event(&client, end_id, true);
    ASSERT_EQ(end.status, 0);
    EXPECT_EQ(end.flags, 0x08u);
    EXPECT_EQ(end.ch, 2);
    EXPECT_EQ(Ns(end.time), Ns(start.time));
    EXPECT_EQ(Ns(end.duration), 100 * 500);
    // The first-order high-pass (1591.55 Hz at 2 MHz) passes the step of
    // 500 as 500 / (1 + tan(pi fc / fs)).
    EXPECT_NEAR(end.value, 500 / (1 + std::tan(M_PI * 1591.55 / 2e6)), 1e-6);

    // The record: 204 samples before the trigger instant, then the impulse.
    client.send(read_data_request(cap, ACC_OLDEST, 1000));
    ASSERT_EQ(client.receive_i32(), 0);
    DataBlock b;
    ASSERT_TRUE(client.receive_block(&b));
    ASSERT_EQ(b.n, 1000);
    for (int i = 0; i < 1000; i++) {
        bool in = i >= 204 && i < 304;
        ASSERT_EQ(b.samples[i].value, in ? 500.0 : 0.0) << i;
        ASSERT_EQ(b.samples[i].status & 0x800000u, in ? 0x800000u : 0u) << i;
    }
    EXPECT_EQ(Ns(b.samples[204].time), Ns(start.time));
    EXPECT_EQ(client.release(trig), 0);
    EXPECT_EQ(client.release(cap), 0);
    EXPECT_EQ(client.release(rms_id), 0);
}
