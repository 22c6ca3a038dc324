// Sample records through the daemon's acquisition chain at exactly 10240
// Hz (input 0 carries the test's signal, 0.02 V per count), with a private
// simulated recorder behind the control device whose settings the test
// can read back.
#ifndef CHAIN_FIXTURE_H
#define CHAIN_FIXTURE_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pq_calc.h"
#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_frequency_pll.h"
#include "pq_protocol.h"
#include "pq_status.h"
#include "pqdev.h"
#include "record_fixture.h"
#include "sim_root.h"
#include "zavi_fixture.h"

namespace chain {
constexpr double kVoltsPerCount = 0.02;
constexpr int kWin = 2048;
constexpr int32_t kStart = 1700000100; // a multiple of 10 s (and of 600 s minus 300)
} // namespace chain


class RecordChain : public RecordCore {
protected:
    void SetUp() override
    {
        RecordCore::SetUp();
        root = MakeSimRoot("pq_frequency_test_");
        ASSERT_FALSE(root.empty());
        char err[256];
        ASSERT_EQ(pqdev_sim_load_text("frequency", "[recorder]\ninputs = 4\nspeed = max\n", err, sizeof err), 0)
            << err;
        ASSERT_EQ(fft_init(FFT_INIT), 0);
        StartRecordState();
        for (int p = 0; p < 4; p++)
            interconnection.matrix[p * 4 + p] = chain::kVoltsPerCount;
        zavi_status.windowing = false;
        zavi_status.frequency = 0;
        zavi_status.n_win = 10;
        SetMode(2);
        proc_loop_reset();
        zavi_status.run = true;
    }

    void TearDown() override
    {
        zavi_status.run = false;
        SetMode(2);
        zavi_status.frequency = 0;
        zavi_status.n_win = 10;
        zavi_status.ns24_per_tick = 25u << 24;
        for (int p = 0; p < 4; p++)
            interconnection.matrix[p * 4 + p] = 1.0;
        ReleaseAll();
        fft_init(FFT_UNINIT);
        RemoveSimRoot(root);
        RecordCore::TearDown();
    }

    // As the configuration command does: re-initialise, store, and let the
    // lock note the new mode at once.
    void SetMode(int mode, int frequency = 0)
    {
        frequ_pll_init(mode, 0, frequency);
        zavi_status.config_lock = mode;
        zavi_status.ch_lock = 0;
        zavi_status.frequency = frequency;
        zavi_status.n_win = frequency == 1 ? 12 : 10;
        frequ_pll_try(nullptr, nullptr, 10240.0);
    }

    // Feeds n records; volts(i) is input 0's signal, word the status word.
    void Feed(int64_t n, const std::function<double(int64_t)> &volts, uint32_t word = 0)
    {
        for (int64_t r = 0; r < n; r++, idx++) {
            if (idx % 256 == 0)
                BeginRead(first_ns + idx * 390625 / 4, static_cast<uint32_t>(idx) * 4000u);
            int16_t counts[4] = {static_cast<int16_t>(std::lround(volts(idx) / chain::kVoltsPerCount))};
            FeedRecord(counts, static_cast<uint32_t>(idx) * 4000u, static_cast<uint16_t>(word));
        }
    }
    void FeedWindows(int n, const std::function<double(int64_t)> &volts, uint32_t word = 0)
    {
        Feed(static_cast<int64_t>(n) * chain::kWin, volts, word);
    }

    static std::function<double(int64_t)> Sine(double hz, double rms = 230.0, double phase = 0.0)
    {
        return [=](int64_t i) {
            return rms * std::sqrt(2.0) * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 10240.0 + phase);
        };
    }

    // A setting of the simulated recorder, as its control device recorded it.
    long long State(const std::string &key, long long fallback = -1)
    {
        std::string v = SimState(key);
        return v.empty() ? fallback : std::strtoll(v.c_str(), nullptr, 0);
    }

    std::string root;
    int64_t first_ns = int64_t{chain::kStart} * 1000000000;
    int64_t idx = 0;
};


#endif
