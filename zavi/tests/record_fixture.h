// The acquisition chain's record input at exactly 10240 Hz: four inputs,
// 4000 ticks of the 24.4140625 ns clock per record.
#ifndef RECORD_FIXTURE_H
#define RECORD_FIXTURE_H

#include <cstdint>
#include <cstring>

#include "pq_calc.h"
#include "pq_status.h"
#include "zavi_fixture.h"

namespace records {
constexpr uint32_t kNs24 = 409600000u; // 4000 ticks of 24.4140625 ns = one sample period
} // namespace records

class RecordCore : public ZaviCore {
protected:
    // Clears the acquisition state for records at 10240 Hz; the clock rate
    // is published with every read as well.
    void StartRecordState()
    {
        memset(&wt, 0, sizeof wt);
        wt.n_ch = 4;
        wt.raw = raw;
        wt.ovrfl = ovrfl;
        wt.cnt_ovrfl = cnt_ovrfl;
        memset(&cdata, 0, sizeof cdata);
        cdata.ns24_per_tick = records::kNs24;
        zavi_status.ns24_per_tick = records::kNs24;
        cdata.fs = 10240.0;
    }

    // A read begins: its header's time (ns since the epoch) and tick count.
    static void BeginRead(int64_t t_ns, uint32_t ticks)
    {
        cdata.time0 = {static_cast<int32_t>(t_ns / 1000000000), static_cast<uint32_t>(t_ns % 1000000000)};
        cdata.ticks0 = ticks;
    }

    // One record through the chain: the four inputs' counts, the tick
    // counter and the status word, little-endian as the recorder sends them.
    void FeedRecord(const int16_t counts[4], uint32_t ticks, uint16_t word = 0)
    {
        unsigned char rec[14];
        for (int p = 0; p < 4; p++) {
            rec[2 * p] = static_cast<unsigned char>(counts[p] & 0xFF);
            rec[2 * p + 1] = static_cast<unsigned char>((counts[p] >> 8) & 0xFF);
        }
        for (int b = 0; b < 4; b++)
            rec[8 + b] = static_cast<unsigned char>(ticks >> (8 * b));
        rec[12] = static_cast<unsigned char>(word & 0xFF);
        rec[13] = static_cast<unsigned char>(word >> 8);
        calc_record(&wt, rec);
    }

    wtdata_t wt;
    double raw[4];
    bool ovrfl[4];
    int32_t cnt_ovrfl[4];
};

#endif
