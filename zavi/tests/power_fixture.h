// Spectra written by hand for the power stages: a sinusoid of RMS value a
// and phase phi (sin(wt + phi)) exactly on bin k of a 2048-point window has
// X_k = a sqrt(2) 2048 / 2 (sin phi, -cos phi) and nothing elsewhere.
#ifndef POWER_FIXTURE_H
#define POWER_FIXTURE_H

#include <cmath>
#include <cstring>

#include "pq_channel.h"
#include "pq_fft.h"
#include "pq_power.h"
#include "pq_status.h"
#include "zavi_fixture.h"

class PowerCore : public ZaviCore {
protected:
    static constexpr int kChannels = 4;

    void SetUp() override
    {
        ZaviCore::SetUp();
        memset(&cdata, 0, sizeof cdata);
        memset(spectra, 0, sizeof spectra);
        for (int c = 0; c < kChannels; c++)
            out[c] = spectra[c];
        counter_3s = 0;
    }

    void TearDown() override
    {
        ReleaseAll();
        counter_3s = 0;
        for (auto &c : channel) {
            c.power_idx = 0;
            c.updated_zerocrossing = false;
            c.pos_zerocrossing = false;
        }
        ZaviCore::TearDown();
    }

    // Adds a sinusoid of order h (bin h x 10 at 50 Hz).
    void Sine(int ch, int h, double rms, double degrees)
    {
        double phi = degrees * M_PI / 180.0, a = rms * std::sqrt(2.0) * 2048 / 2;
        spectra[ch][10 * h][0] += a * std::sin(phi);
        spectra[ch][10 * h][1] += -a * std::cos(phi);
    }

    // A power capability on ch with partner ch1.
    static capability_spec_t PowerSpec(int code, int ch, int ch1, int32_t subidx1 = 0, int bufsize = 10)
    {
        capability_spec_t s = Spec(code, ch, bufsize);
        s.subidx0 = ch1;
        s.subidx1 = subidx1;
        return s;
    }

    // One window end: the stages in the FFT stage's order, with the
    // window's harmonic caches cleared first as the acquisition loop does.
    void Window(int32_t sec, uint32_t ns = 0)
    {
        memset(cdata.pharm_p_usage, 0, sizeof cdata.pharm_p_usage);
        memset(cdata.pharm_q_usage, 0, sizeof cdata.pharm_q_usage);
        timestamp_t t = {sec, ns};
        proc_power_200ms(out, t, stat);
    }

    data_t Newest(ringbuf_t *rb)
    {
        data_t v{};
        EXPECT_NE(rb, nullptr);
        if (rb) {
            EXPECT_EQ(buf_newest(rb, &v), 0);
        }
        return v;
    }
    data_t NewestOf(uint32_t id) { return Newest(Ring(id)); }

    fftw_complex spectra[kChannels][FFT_SIZE / 2 + 1];
    fftw_complex *out[FFT_CHANNELS] = {};
    uint32_t stat[FFT_CHANNELS] = {};
};

#endif
